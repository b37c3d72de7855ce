/*
 * Measures round-trip time and traffic of one connection with S_TRtt messages. CountSent and
 * CountUdpSent add up what leaves, and Update turns the amounts since the previous probe into a
 * request. OnRtt either evaluates the peer's answer for the observer, or reports the peer's
 * request as received data and sends a copy back marked as an answer. Nothing here runs by itself:
 * Update must be called repeatedly.
 */
#include "c_trtt.h"

#include "c_tclock.h"
#include "i_tmessagesender.h"
#include "i_tnetworkobserver.h"
#include "s_trtt.h"

#include <QMutexLocker>

C_TRtt::C_TRtt(I_TMessageSender* sender, I_TNetworkObserver* observer, quint64 intervalMs)
    : m_sender(sender), m_observer(observer), m_interval(intervalMs)
{
    ProbeClockMs();  // the first probe of the process sets the clock's base
}

C_TRtt::~C_TRtt() = default;

quint32 C_TRtt::ProbeClockMs()
{
    static const qint64 base = C_TClock::WallMs();
    return static_cast<quint32>(C_TClock::WallMs() - base);
}

void C_TRtt::CountSent(quint32 bytes)
{
    m_bytesSinceProbe.fetch_add(bytes, std::memory_order_relaxed);
    m_messagesSinceProbe.fetch_add(1, std::memory_order_relaxed);
}

void C_TRtt::CountUdpSent(quint32 bytes)
{
    C_TMutexLocker lock(&m_udpMutex);
    m_udpBytes += bytes;
    ++m_udpDatagrams;
}

quint64 C_TRtt::GetUdpBytes() const
{
    C_TMutexLocker lock(&m_udpMutex);
    return m_udpBytes;
}

quint32 C_TRtt::GetUdpDatagrams() const
{
    C_TMutexLocker lock(&m_udpMutex);
    return m_udpDatagrams;
}

void C_TRtt::Update()
{
    if (!m_sender) return;
    const quint32 now = ProbeClockMs();
    // The unsigned difference survives the wrap: sent at 4294967290 and now 4 gives 10 ms.
    if (static_cast<quint32>(now - m_lastProbeSent) <= m_interval) return;

    quint64 udpBytes = 0;
    quint32 udpDatagrams = 0;
    {
        C_TMutexLocker lock(&m_udpMutex);
        // UDP totals never go back, so the getters keep the full sums: 9000 bytes now and 6000 at
        // the previous probe report 3000.
        udpBytes = m_udpBytes - m_udpBytesAtProbe;
        udpDatagrams = m_udpDatagrams - m_udpDatagramsAtProbe;
        m_udpBytesAtProbe = m_udpBytes;
        m_udpDatagramsAtProbe = m_udpDatagrams;
    }

    // Taken and cleared in one step: the probe itself, queued below, counts towards the next.
    const quint32 bytes = m_bytesSinceProbe.exchange(0, std::memory_order_relaxed);
    const quint32 messages = m_messagesSinceProbe.exchange(0, std::memory_order_relaxed);

    S_TRtt probe;
    probe.m_sendTime = now;
    // Zero means that no spacing is known; OnRtt then falls back to m_interval.
    probe.m_timeBetweenTwoMessage = 0;
    probe.m_packet_size = bytes + udpBytes;
    probe.m_messageCount = static_cast<quint16>(messages + udpDatagrams);
    probe.counter = m_probeCounter++;
    probe.m_ack = false;
    probe.m_senderId = 0;
    m_sender->TSendMessage(&probe);
    m_lastProbeSent = now;
}

void C_TRtt::OnRtt(const S_TRtt* message)
{
    if (!message) return;
    const quint32 now = ProbeClockMs();

    if (message->m_ack) {
        if (!m_observer) return;
        // The peer echoes the send time of our request.
        m_observer->SetRtt(static_cast<qint32>(now - message->m_sendTime));
        // The answer still carries the size and count of our own request, since the peer returns a
        // copy; the spacing is what the peer measured between our requests.
        const quint32 interval = message->m_timeBetweenTwoMessage ? message->m_timeBetweenTwoMessage
                                                                  : static_cast<quint32>(m_interval);
        m_observer->AddDataUp(static_cast<quint32>(message->m_packet_size), message->m_messageCount, interval);
        // An answer is never answered, otherwise two peers would echo one probe forever.
        return;
    }

    const quint32 sinceLastRequest = m_hasReceivedProbe ? static_cast<quint32>(now - m_lastProbeReceived) : 0;
    if (m_observer)
        m_observer->AddDataDown(static_cast<quint32>(message->m_packet_size), message->m_messageCount,
                                sinceLastRequest ? sinceLastRequest : static_cast<quint32>(m_interval));
    if (m_sender) {
        S_TMessage* copy = S_TMessage::Clone(message);
        // The copy keeps the requester's send time and counter; a failed cast sends nothing.
        if (S_TRtt* answer = dynamic_cast<S_TRtt*>(copy)) {
            answer->m_ack = true;
            answer->m_timeBetweenTwoMessage = sinceLastRequest;
            m_sender->TSendMessage(answer);
        }
        delete copy;  // the sender serialised it during the call
    }
    m_lastProbeReceived = now;
    m_hasReceivedProbe = true;
}
