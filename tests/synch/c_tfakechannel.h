#pragma once
#include "c_taescipher.h"
#include "i_tnetworkserver.h"
#include "s_tmessage.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// A connection without a socket for the channel clients: the bytes a test queues are what
// the next ReadTcpData yields (one chunk per call), and every message sent is kept as a copy.
class C_TFakeChannel final : public I_TNetworkServer
{
public:
    ~C_TFakeChannel() override { qDeleteAll(m_sent); }

    void Queue(const QByteArray& bytes) { m_chunks << bytes; }
    void Queue(const S_TMessage& message) { Queue(S_TMessage::ToByte(&message)); }
    QList<quint16> SentTypes() const
    {
        QList<quint16> types;
        for (const S_TMessage* m : m_sent) types << m->GetType();
        return types;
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
    bool ReadUdpData(QByteArray&) override { return false; }
    void ClearSendBuffer() override {}
    // I_TNetworkServer
    void SetFileBlockSize(qint32) override {}
    void SetCryptKey(const QByteArray& hexKey) override { m_cipher.SetKey(QString::fromUtf8(hexKey)); }
    C_TAESCipher* GetCryptKey() override { return &m_cipher; }
    void SetUserValue(qint32) override {}
    qint32 GetUserValue() const override { return 0; }
    QString GetKindName() override { return QStringLiteral("serverLogical"); }
    bool ConnectAndLogToSession() override { return true; }
    bool LogToSession(const QString&, const QString&) override { return true; }
    bool DisconnectFromSession() override { return true; }

    QList<QByteArray> m_chunks;
    QList<S_TMessage*> m_sent;  // owned copies
    qint32 m_kind = 0;
    int m_disconnects = 0;
    int m_reads = 0;
    bool m_refuseSends = false;  // every send fails and nothing is kept
    C_TAESCipher m_cipher;
};
