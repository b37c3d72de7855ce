#pragma once
#include "c_taescipher.h"
#include "c_tmutexlocker.h"
#include "c_tthreadchecker.h"
#include "i_tnetworkserver.h"
#include "i_tudptransport.h"
#include "tconnectionstatus.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

class C_TRtt;
class I_TConnectionHost;
class I_TSequencerClient;
class QTcpSocket;
class QUdpSocket;
class S_TMessage;

// The client's connection to one server: a TCP socket to one IPv4 address and a port chosen
// from a list, plus a UDP socket for the audio and video channels. The sockets live in the
// connection's own thread; the rest of the client exchanges bytes with them through three
// buffers under three locks, always taken in the order send, TCP, UDP.
//
// Threads: the owner (the GUI thread) constructs, configures, starts, connects, reads,
// changes the session key and deletes; every slot runs in m_thread. The GUI thread touches
// the sockets only through queued signals, and reads their state from an atomic copy the
// connection thread keeps. Values both threads read and write are atomics.
// Sending: AddMessage and AddData may be called from any thread (the owner, and media
// senders on their own threads); SendAll from the owner. A frame is encrypted and appended
// under the send lock, and SetCryptKey (owner only, checked) changes the key under that
// lock too: each frame is encrypted wholly with one key, and no frame under an old key
// follows one under the new key. The owner's readers decrypt with GetCryptKey's context
// without the lock: the key changes on their thread.
//
// Status: a TConnectionStatus value; StatusName gives the names the log writes ("tabbled" for
// kInTable).
class C_TThreadedNetworkClientTCP : public QObject, public I_TNetworkServer, public I_TUdpTransport
{
    Q_OBJECT
    Q_INTERFACES(I_TNetworkServer)

public:
    // Connect's wait for the socket.
    static constexpr qint64 kConnectTimeoutMs = 10000;
    // Period of the idle check.
    static constexpr int kIdleCheckPeriodMs = 5000;
    // Round-trip probe period.
    static constexpr quint64 kProbeIntervalMs = 2500;
    // Received datagrams kept for the media client at most.
    static constexpr int kMaxPendingDatagrams = 8192;

    C_TThreadedNetworkClientTCP();
    ~C_TThreadedNetworkClientTCP() override;
    C_TThreadedNetworkClientTCP(const C_TThreadedNetworkClientTCP&) = delete;
    C_TThreadedNetworkClientTCP& operator=(const C_TThreadedNetworkClientTCP&) = delete;

    // The session token that LogToSession stores and ConnectAndLogToSession sends again.
    virtual void SetAuthorization(const QString& authorization);
    virtual QString GetAuthorization() const;
    // Server address (host byte order), port list and channel kind. A changed address or
    // list aborts an open socket. Also takes the ports recorded as failing and makes the
    // connection's round-trip probe.
    virtual void Configure(quint32 ipv4, const QList<quint16>& ports, qint32 kind);

    // ---- I_TNetwork ----------------------------------------------------------------------
    // Blocks the caller for at most kConnectTimeoutMs while processing its events.
    bool Connect() override;
    bool Disconnect() override;
    qint32 GetStatus() override;
    // Entering 2 from a status other than 1, 6 or 8 marks the current port failed.
    void SetStatus(qint32 status) override;
    void Unused1() override {}
    bool Unused2() override { return false; }
    qint32 GetKind() const override { return m_kind.load(); }
    void SetKind(qint32 kind) override { m_kind = kind; }

    // ---- I_TNetworkMessaging and I_TMessageSender ----------------------------------------
    bool AddMessage(S_TMessage* message) override;
    bool AddData(const QByteArray& bytes) override;
    bool SendAll() override;
    bool TSendMessage(S_TMessage* message) override { return AddMessage(message); }

    // ---- I_TNetworkServer ----------------------------------------------------------------
    void SetFileBlockSize(qint32 size) override { m_fileBlockSize = size; }
    qint32 GetFileBlockSize() const { return m_fileBlockSize; }
    void SetCryptKey(const QByteArray& hexKey) override;
    C_TAESCipher* GetCryptKey() override { return &m_cipher; }
    void SetUserValue(qint32 value) override { m_userValue = value; }
    qint32 GetUserValue() const override { return m_userValue; }
    // Filled on first use and never changed: after a change of kind the first name stays.
    QString GetKindName() override;
    bool ConnectAndLogToSession() override;
    bool LogToSession(const QString& token, const QString& authorization) override;
    bool DisconnectFromSession() override;

    // ---- I_TMessageReader ----------------------------------------------------------------
    bool ReadTcpData(QByteArray& out) override;
    // Appends the oldest received datagram to out, one datagram per call, so each is read on
    // its own: a bad one cannot take the bytes of the next.
    bool ReadUdpData(QByteArray& out) override;
    // Datagrams received and not yet read.
    int GetPendingDatagramCount();
    void ClearSendBuffer() override;

    // ---- I_TClient: the server address and ports, read by the connection thread too -----
    void SetIPv4(quint32 address) override;
    quint32 GetIPv4() const override;
    void SetPort(quint16 port) override;
    quint16 GetPort() const override;
    void SetPorts(const QList<quint16>& ports) override;
    QList<quint16> GetPorts() const override;

    // Makes the sockets and starts m_thread; once in the connection's life.
    void Start();
    // Picks the first configured port that has not failed; false when the list held one
    // port, or when every port had failed and the records were cleared (the first port is
    // then current again).
    bool ChooseAPort();
    void SetPortError();
    // SetPortError without the host's failed-port list: the port to give it, 0 for none.
    quint16 NotePortError();
    bool HasPortError() const { return m_portError.load(); }
    // Disconnects when nothing arrived for ms while in a table.
    void StartCheckingIdle(qint32 ms);
    // Waits at most 1200 ms for the connection thread's write; always true.
    bool WaitForSend();
    // "a.b.c.d:port" of the current server.
    QString GetAddressText() const;
    QString GetStatusText() const;
    static QString StatusName(qint32 status);
    // Null unless the kind has one (1 and 2). Owned by the connection; lives in m_thread.
    QUdpSocket* GetUdpSocket() const;
    QThread* GetThread() { return &m_thread; }

    // The channel client that ProcessData updates on data arrival (the media clients
    // register here); not owned.
    void SetSequencer(I_TSequencerClient* sequencer) override { m_sequencer = sequencer; }
    I_TSequencerClient* GetSequencer() const override { return m_sequencer.load(); }
    // The round-trip probe made by Configure; owned.
    C_TRtt* GetRtt() const { return m_rtt.get(); }

    // ---- I_TUdpTransport: media senders use the descriptor, never the Qt socket ----------
    int LockUdpDescriptor() override TACQUIRE(m_udpDescriptorMutex);
    void UnlockUdpDescriptor() override TRELEASE(m_udpDescriptorMutex);
    C_TRtt* GetUdpRtt() const override { return m_rtt.get(); }
    qint64 GetConnectedAt() const { return m_connectedAt.load(); }
    qint64 GetLastSend() const { return m_lastSend.load(); }
    qint64 GetLastReceive() const { return m_lastReceive.load(); }
    qint64 GetIdleLimit() const { return m_idleLimit.load(); }
    bool IsStarted() const { return m_started.load(); }
    bool IsSendPending() const { return m_sendPending.load(); }
    bool IsSendComplete() const { return m_sendComplete.load(); }
    int GetSendBufferSize();

signals:
    void StatusChanged();
    void DataAdded();
    void DataReaded();
    void Ended();

public slots:
    void Error(QAbstractSocket::SocketError code);
    void Connected();
    void Disconnected();
    void TcpSocketDestroyed();
    void UdpSocketDestroyed();
    void readTcpData();
    void readUdpData();
    void DoActionOnStatus();
    void SendData();
    void Stop();
    void CheckIdle();
    void ProcessData();

protected:
    // A subclass that names itself sets the name the base's own lines use.
    void SetKindNameCache(const QString& name);

private:
    // Tests and benchmarks hand the reader bytes as the socket would; the socket is Qt's own.
    friend class C_TNetworkClientFeed;
    void Init();
    // Media senders stop using the descriptor before the socket closes; waits for a send in
    // progress.
    void WithdrawUdpDescriptor();
    bool CanSend(qint32 status) const
    {
        return status == TConnectionStatus::kConnected || status == TConnectionStatus::kLogging
               || status == TConnectionStatus::kLogged || status == TConnectionStatus::kInTable;
    }
    QString AddressTextLocked() const TREQUIRES(m_portMutex);
    QString Prefix();                   // "C_TThreadedNetworkClientTCP-" + kind name
    QString KindNameCache() const;
    QString UserIdHex() const;
    static qint64 Now();                // epoch ms
    static I_TConnectionHost* Host();

    // ---- locks: taken in this order, each released on every path -------------------------
    // Guards m_sendBuffer and m_sendGeneration; the owner writes m_cipher and m_rtt under it.
    C_TMutex m_sendMutex;
    C_TMutex m_tcpMutex;   // guards m_tcpSocket, m_tcpReceiveBuffer and every call on the TCP socket
    C_TMutex m_udpMutex;   // guards m_udpSocket, m_udpReceiveBuffer and every call on the UDP socket
    // Guards the address, the current port, the port list and the failed-port list; taken
    // after the three above.
    mutable C_TMutex m_portMutex;
    std::condition_variable_any m_sendDone;  // with m_sendMutex: a write attempt ended

    QThread m_thread;
    // The connection's thread, which its slots check: the first slot run after Init takes it.
    C_TThreadChecker m_connectionThread;
    std::atomic<bool> m_started{false};
    std::atomic<I_TSequencerClient*> m_sequencer{nullptr};
    std::atomic<qint32> m_kind{0};
    QList<quint16> m_failedPorts TGUARDED_BY(m_portMutex);
    // Children. Calls from other threads take m_tcpMutex (m_udpMutex); the connection thread,
    // whose objects they are, also reads them without, a rule TGUARDED_BY cannot state.
    QTcpSocket* m_tcpSocket = nullptr;
    QUdpSocket* m_udpSocket = nullptr;
    // The TCP socket's state as the connection thread last saw it; -1 without a socket.
    std::atomic<int> m_tcpState{-1};
    QByteArray m_sendBuffer TGUARDED_BY(m_sendMutex);
    quint64 m_sendGeneration TGUARDED_BY(m_sendMutex) = 0;  // counts ClearSendBuffer, so a write removes only its own bytes
    std::atomic<bool> m_sendPending{false};
    std::atomic<bool> m_sendComplete{false};
    qint32 m_fileBlockSize = -1;
    std::atomic<bool> m_portError{false};
    QByteArray m_tcpReceiveBuffer TGUARDED_BY(m_tcpMutex);
    QList<QByteArray> m_udpReceiveBuffer TGUARDED_BY(m_udpMutex);  // one entry per datagram, oldest first
    // The UDP socket's descriptor for the media senders' sendto, published after the bind
    // and withdrawn (under m_udpDescriptorMutex) before the socket closes; -1 without one.
    std::atomic<int> m_udpDescriptor{-1};
    C_TMutex m_udpDescriptorMutex;
    std::atomic<bool> m_udpOverflowReported{false};
    QTimer m_idleTimer;  // no parent: stays in the creating thread
    // Bad-status stopwatch of SendAll (GUI thread only).
    qint64 m_badStatusSince = 0;  // monotonic ms
    bool m_badStatusStarted = false;
    bool m_badStatusReported = false;
    std::atomic<qint64> m_connectedAt{0};  // epoch ms of the last connection
    std::atomic<qint64> m_lastReceive{0};  // epoch ms
    std::atomic<qint64> m_lastSend{0};     // epoch ms
    std::atomic<qint64> m_idleLimit{0};    // ms; 0 = off
    qint32 m_userValue = 0;
    C_TAESCipher m_cipher;
    std::unique_ptr<C_TRtt> m_rtt;
    mutable C_TMutex m_kindNameMutex;
    QString m_kindName TGUARDED_BY(m_kindNameMutex);
    QString m_authorization;
};
