#pragma once
#include "c_taescipher.h"
#include "i_tnetworkserver.h"
#include "i_tudptransport.h"
#include "s_tmessage.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <mutex>

// A connection without a socket for the channel clients: the bytes a test queues are what
// the next ReadTcpData yields (one chunk per call), the datagrams it queues what the next
// ReadUdpData calls yield (one datagram per call), and every message sent is kept as a copy.
// For the media clients it is also a UDP transport: a test may hand it the descriptor of a
// UDP socket of its own (else there is none), and a round-trip probe.
class C_TFakeChannel final : public I_TNetworkServer, public I_TUdpTransport
{
public:
    ~C_TFakeChannel() override { qDeleteAll(m_sent); }

    void Queue(const QByteArray& bytes) { m_chunks << bytes; }
    void Queue(const S_TMessage& message) { Queue(S_TMessage::ToByte(&message)); }
    void QueueDatagram(const QByteArray& bytes) { m_datagrams << bytes; }
    void QueueDatagram(const S_TMessage& message) { QueueDatagram(S_TMessage::ToByte(&message)); }
    QList<quint16> SentTypes() const
    {
        QList<quint16> types;
        for (const S_TMessage* m : m_sent) types << m->GetType();
        return types;
    }
    void ClearSent()
    {
        qDeleteAll(m_sent);
        m_sent.clear();
    }

    // I_TNetwork
    bool Connect() override { return true; }
    bool Disconnect() override
    {
        ++m_disconnects;
        return true;
    }
    qint32 GetStatus() override { return GetStatusValue(); }
    void SetStatus(qint32 status) override { SetStatusValue(status); }
    void Unused1() override {}
    bool Unused2() override { return false; }
    qint32 GetKind() const override { return m_kind; }
    void SetKind(qint32 kind) override { m_kind = kind; }
    // I_TNetworkMessaging
    bool AddMessage(S_TMessage* message) override
    {
        if (!message || m_refuseSends) return false;
        m_sent << S_TMessage::Clone(message);
        return true;
    }
    bool AddData(const QByteArray&) override { return true; }
    bool SendAll() override { return true; }
    bool TSendMessage(S_TMessage* message) override { return AddMessage(message); }
    // I_TMessageReader
    bool ReadTcpData(QByteArray& out) override
    {
        ++m_reads;
        if (m_chunks.isEmpty()) return false;
        out.append(m_chunks.takeFirst());
        return true;
    }
    bool ReadUdpData(QByteArray& out) override
    {
        if (m_datagrams.isEmpty()) return false;
        out.append(m_datagrams.takeFirst());
        return true;
    }
    void ClearSendBuffer() override {}
    // I_TNetworkServer
    void SetFileBlockSize(qint32) override {}
    void SetCryptKey(const QByteArray& hexKey) override { m_cipher.SetKey(QString::fromUtf8(hexKey)); }
    C_TAESCipher* GetCryptKey() override { return &m_cipher; }
    void SetUserValue(qint32) override {}
    qint32 GetUserValue() const override { return 0; }
    QString GetKindName() override { return m_kindName; }
    bool ConnectAndLogToSession() override { return true; }
    bool LogToSession(const QString&, const QString&) override { return true; }
    bool DisconnectFromSession() override { return true; }
    // I_TUdpTransport
    int LockUdpDescriptor() override
    {
        m_descriptorMutex.lock();
        return m_udpDescriptor;
    }
    void UnlockUdpDescriptor() override { m_descriptorMutex.unlock(); }
    C_TRtt* GetUdpRtt() const override { return m_rtt; }
    void SetSequencer(I_TSequencerClient* sequencer) override { m_sequencer = sequencer; }
    I_TSequencerClient* GetSequencer() const override { return m_sequencer; }

    QList<QByteArray> m_chunks;
    QList<QByteArray> m_datagrams;
    QList<S_TMessage*> m_sent;  // owned copies
    qint32 m_kind = 0;
    int m_disconnects = 0;
    int m_reads = 0;
    bool m_refuseSends = false;  // every send fails and nothing is kept
    C_TAESCipher m_cipher;
    QString m_kindName = QStringLiteral("serverLogical");
    int m_udpDescriptor = -1;     // not owned
    C_TRtt* m_rtt = nullptr;      // not owned
    I_TSequencerClient* m_sequencer = nullptr;
    std::mutex m_descriptorMutex;
};
