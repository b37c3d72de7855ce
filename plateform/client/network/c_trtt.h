#pragma once
#include "c_tmutexlocker.h"
#include <QtGlobal>

#include <atomic>

class I_TMessageSender;
class I_TNetworkObserver;
class S_TRtt;

// Round-trip probe of one connection: a request every interval through the connection,
// the peer's answers turned into round-trip times and sent-data samples, the peer's
// requests echoed back and turned into received-data samples.
// Used by its connection's thread only, except the UDP counters (see CountUdpSent).
class C_TRtt
{
public:
    static constexpr quint64 kDefaultIntervalMs = 2500;

    // Neither the sender nor the observer is owned; either may be null.
    C_TRtt(I_TMessageSender* sender, I_TNetworkObserver* observer, quint64 intervalMs = kDefaultIntervalMs);
    virtual ~C_TRtt();

    C_TRtt(const C_TRtt&) = delete;
    C_TRtt& operator=(const C_TRtt&) = delete;

    // One message of that many bytes (estimated wire size) sent on the connection.
    void CountSent(quint32 bytes);
    // One UDP datagram of that many bytes (estimated wire size) sent for the connection;
    // callable from the media sender's thread.
    void CountUdpSent(quint32 bytes);
    quint64 GetUdpBytes() const;
    quint32 GetUdpDatagrams() const;

    // Sends a probe when more than the interval has passed since the previous one.
    void Update();
    // Handles a probe received on the connection: an answer to ours or a peer's request.
    void OnRtt(const S_TRtt* message);

    // Wall-clock milliseconds since the first use by any probe of the process, as 32 bits;
    // differences are taken modulo 2^32 so they hold across the wrap.
    static quint32 ProbeClockMs();

private:
    I_TMessageSender* m_sender;
    I_TNetworkObserver* m_observer;
    // Counted by the connection thread as it queues, taken by the probe on the GUI thread.
    std::atomic<quint32> m_bytesSinceProbe{0};
    std::atomic<quint32> m_messagesSinceProbe{0};
    quint32 m_lastProbeReceived = 0;  // probe clock
    bool m_hasReceivedProbe = false;
    quint64 m_interval;
    quint32 m_lastProbeSent = 0;      // probe clock
    quint16 m_probeCounter = 0;

    mutable C_TMutex m_udpMutex;
    quint64 m_udpBytes TGUARDED_BY(m_udpMutex) = 0;
    quint32 m_udpDatagrams TGUARDED_BY(m_udpMutex) = 0;
    // UDP totals when the previous probe left: the probe reports what was sent since.
    quint64 m_udpBytesAtProbe = 0;
    quint32 m_udpDatagramsAtProbe = 0;
};
