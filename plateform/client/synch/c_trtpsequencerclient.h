#pragma once
#include "c_tsequencerclientconnect.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class C_TNetworkObserver;
class C_TRtpMediaSink;
class C_TRtpReceiveStatistics;
class I_TRtpDataRenderer;
class I_TUdpTransport;
class QTimer;
class S_TUdpKeepAlive;

// The client of a media channel (1 audio, 2 video). Media prefer UDP: each media message is
// one datagram, once the server has answered a keep-alive with UDP_ACK; before that, and for
// good once UDP fails, loses too much or the user asks for it, media go by TCP, thinned when
// the round trip grows. It reads the channel's TCP bytes and UDP datagrams, hands the
// handshake to the GUI thread, answers the link statistics, marks speakers and passes the
// media to the mixer or the video streams.
//
// Threads: the connection calls UpdateFrame in its own thread when data arrive; TSendMessage
// runs on its callers' threads; the keep-alive timer and its slot on the GUI thread. One
// client lock serialises the three. Datagrams leave with sendto on the connection's UDP
// descriptor; the Qt socket is never touched here. The destructor waits for calls in progress.
class C_TRTPSequencerClient : public QObject, public C_TSequencerClientConnect
{
    Q_OBJECT

public:
    static constexpr int kKeepAlivePeriodMs = 5000;
    // UDP send: attempts per datagram, sleep after each failed one, wait for the socket to
    // drain after the first failure.
    static constexpr int kMaxUdpAttempts = 12;
    static constexpr int kUdpRetrySleepMs = 15;
    static constexpr int kUdpFlushWaitMs = 25;
    // Consecutive failed datagrams reported as sent; the next one reports the failure.
    static constexpr quint32 kMaxSendFailures = 10;
    // Link failures beyond which the next send switches to TCP.
    static constexpr quint32 kMaxFails = 4;
    // Upstream loss fed to the observer for each failed datagram, in percent.
    static constexpr float kSendFailureLoss = 15.0f;
    // Lag thresholds: media sent but not yet seen by the server.
    static constexpr quint32 kAudioLagThreshold = 250;
    static constexpr quint32 kVideoLagThreshold = 75;
    // Speaking marks are cleared at most once in this many milliseconds (strictly more).
    static constexpr qint64 kSpeakerCheckPeriodMs = 1000;
    // The socket errors a datagram send reports (QAbstractSocket::SocketError numbers).
    static constexpr int kErrorDatagramTooLarge = 6;
    static constexpr int kErrorNetwork = 7;
    static constexpr int kErrorUnsupportedOperation = 10;

    // kind: 1 audio, 3 video (the observer index); mediaType: 170 or 180.
    C_TRTPSequencerClient(I_TNetworkServer* network, qint32 kind, quint16 mediaType);
    ~C_TRTPSequencerClient() override;

    void ReceiveMessage(S_TMessage* message) override;
    bool IsMedia() override { return true; }
    quint32 GetFrame(qint64& ms) override;
    quint64 GetFrameTime(bool sendStep) override;
    // The connection's thread: reads and handles what arrived.
    bool UpdateFrame(bool sendStep) override;
    void ClearCreator() override {}
    void Detach() override;
    void AskInitTable() override {}
    void StartFrameClock() override;
    QString GetClassName() override;
    // Any thread.
    bool TSendMessage(S_TMessage* message) override;

    qint32 GetKind() const { return m_kind; }
    quint16 GetMediaType() const { return m_mediaType; }
    // "audio" or "video".
    QString GetKindText() const;

    // State, for the panels and the tests.
    bool IsTcpMode() const { return m_tcpMode.load(); }
    bool IsUdpAcknowledged() const { return m_udpAcknowledged.load(); }
    bool IsUdpUsed() const { return m_udpUsed.load(); }
    quint32 GetFails() const { return m_fails.load(); }
    quint32 GetSendFailures() const { return m_sendFailures.load(); }
    quint32 GetSendSequence() const { return m_sendSequence.load(); }
    quint64 GetDatagramsSent() const { return m_datagramsSent.load(); }
    quint32 GetUdpAcks() const { return m_udpAcks.load(); }
    bool IsBusy() const { return m_busy.load() != 0; }
    qint32 GetSkipCount() const { return m_skipCount; }
    qint32 GetStopCount() const { return m_stopCount; }
    quint32 GetLagThreshold() const { return m_lagThreshold; }
    QTimer* GetKeepAliveTimer() const { return m_keepAliveTimer; }
    // Bytes of an incomplete TCP frame waiting for the rest.
    int GetTcpBufferedBytes() const;
    C_TRtpReceiveStatistics* GetStatistics() const { return m_statistics.get(); }
    C_TRtpMediaSink* GetSink() const { return m_sink.get(); }

    // The IPv4-mapped IPv6 form (::ffff:a.b.c.d) of a host-order IPv4 address, as 16 bytes.
    static QByteArray MappedIPv6(quint32 ipv4);
    // The RTT probe's wire estimate of one datagram: length + 52 per 1468-byte packet.
    static quint32 UdpWireSize(quint32 length);

public slots:
    // GUI thread, every 5000 ms: one UDP_KEEP_ALIVE datagram, while not in TCP mode.
    void sendUdpKeepAlive();

private:
    // A datagram send: true when sent, else the attempts, the socket error number and text.
    struct S_TUdpSendResult
    {
        bool m_sent = false;
        int m_attempts = 0;
        int m_error = 0;
        QString m_errorText;
    };
    // Sends bytes as one datagram to the server's address and current port, with the retry
    // rule; retry false makes one attempt (keep-alives).
    S_TUdpSendResult SendDatagram(const QByteArray& bytes, bool retry);
    // The switch rule; the client lock is held.
    void ApplySwitchRule();
    void EnterTcpMode(const QString& logText, const QString& reason, bool log);
    bool SendMediaByUdp(S_TMessage* message);
    bool SendMediaByTcp(I_TNetworkServer* network, S_TMessage* message);
    // Reads one buffer's frames; udp: the buffer is one datagram, a bad tail is dropped.
    void ProcessBuffer(I_TNetworkServer* network, QByteArray& buffer, bool udp);
    void Dispatch(I_TNetworkServer* network, S_TMessage* message);
    void OnRtcpStat(const class S_TRtcpStat* message);
    quint64 LocalUserId() const;
    C_TNetworkObserver* Observer() const;
    static void SetNetworkStateUdpDisabled();
    static void StoreSwitchReason(const QString& reason);

    // Counts a call in progress from its very start, so the destructor also waits for a
    // caller that is still waiting for the lock.
    class C_TBusyScope
    {
    public:
        explicit C_TBusyScope(std::atomic<int>& busy) : m_busy(busy) { ++m_busy; }
        ~C_TBusyScope() { --m_busy; }
        C_TBusyScope(const C_TBusyScope&) = delete;
        C_TBusyScope& operator=(const C_TBusyScope&) = delete;

    private:
        std::atomic<int>& m_busy;
    };

    const qint32 m_kind;
    const quint16 m_mediaType;
    mutable std::recursive_mutex m_mutex;  // the client lock
    std::atomic<I_TUdpTransport*> m_udp{nullptr};  // the connection's UDP side; null after Detach
    std::atomic<qint64> m_frameArrival{0};  // monotonic ms
    std::atomic<bool> m_clockStarted{false};
    QByteArray m_tcpBuffer;                 // client lock
    QByteArray m_udpBuffer;                 // client lock; one datagram at a time
    std::atomic<qint64> m_lastUdpSend{0};   // monotonic ms
    std::atomic<quint64> m_datagramsSent{0};
    std::atomic<quint32> m_sendFailures{0};
    std::atomic<quint32> m_fails{0};
    std::atomic<bool> m_udpUsed{false};
    std::atomic<bool> m_tcpMode{false};
    std::atomic<bool> m_udpAcknowledged{false};
    std::atomic<quint32> m_udpAcks{0};
    std::atomic<int> m_busy{0};
    qint32 m_skipCount = 0;         // client lock
    qint32 m_stopCount = 0;         // client lock
    qint32 m_highLatencyCount = 0;  // client lock
    bool m_highLatency = false;     // client lock
    qint64 m_creationTime = 0;      // monotonic ms
    qint64 m_lastSpeakerCheck = 0;  // monotonic ms; client lock
    std::unique_ptr<S_TUdpKeepAlive> m_keepAlive;  // client lock
    QTimer* m_keepAliveTimer = nullptr;            // child; GUI thread
    std::unique_ptr<C_TRtpReceiveStatistics> m_statistics;
    std::unique_ptr<C_TRtpMediaSink> m_sink;
    quint32 m_lagThreshold = kAudioLagThreshold;
    std::atomic<quint32> m_sendSequence{0};
    // Last local user id seen on the GUI thread, for senders on other threads.
    mutable std::atomic<quint64> m_cachedUserId{0};
    qint32 m_rttStartDrop = 0;
    qint32 m_rttStop = 0;
    qint32 m_stopDuration = 0;
    qint32 m_resetPeriod = 0;
    qint32 m_udpMaxLossUp = 0;
};
