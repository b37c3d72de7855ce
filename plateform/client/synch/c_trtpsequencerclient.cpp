/*
 * Carries one media channel, audio or video, over UDP or TCP. TSendMessage sends media by UDP once
 * the server has acknowledged it, and by TCP before that or after ApplySwitchRule has given UDP
 * up; other messages go straight to the connection. UpdateFrame reads both transports,
 * ProcessBuffer cuts the bytes into messages and Dispatch hands them to the media sink, the
 * round-trip meter or the GUI thread. Receiver reports come back through OnRtcpStat and feed the
 * switch rule. A recursive mutex guards the shared state, and Detach must cut the connection
 * before the object's parts are destroyed.
 */
#include "c_trtpsequencerclient.h"

#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tclock.h"
#include "c_tmain.h"
#include "c_tmessagelogger.h"
#include "c_tnetworkobserver.h"
#include "c_tnetworkstate.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_troom.h"
#include "c_trtpmediasink.h"
#include "c_trtpreceivestatistics.h"
#include "c_trtt.h"
#include "c_tsequenceraudioadd.h"
#include "i_tmessageemitter.h"
#include "i_tnetworkserver.h"
#include "i_tserversmanager.h"
#include "i_tudptransport.h"
#include "s_tdummy.h"
#include "s_tlimitbpemiter.h"
#include "s_tmediabuffer.h"
#include "s_tmessage.h"
#include "s_trtcpstat.h"
#include "s_trtt.h"
#include "s_tserverconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondisconnect.h"
#include "s_tsoundbuffer.h"
#include "s_tudpack.h"
#include "s_tudpkeepalive.h"
#include "s_tvideobuffer.h"
#include "s_tvideostream.h"
#include "tguithread.h"
#include "tlog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <thread>
#include <vector>

namespace {
// Bytes of one packet on the media path before another one is needed, and the overhead
// the probe counts per packet.
constexpr quint32 kRtpPacketBytes = 1468;
constexpr quint32 kRtpPacketOverhead = 52;
// Fraction lost is out of 255.
constexpr float kFractionScale = 255.0f;
constexpr int kRoundTripResetSamples = 5;
constexpr quint64 kNoSessionId = ~quint64(0);

// Sorts errno into the three codes SendDatagram branches on: too large ends the attempts,
// unsupported also counts towards the switch to TCP, and the rest may be retried.
int RtpSocketErrorOf(int error)
{
    switch (error) {
    case EMSGSIZE: return C_TRTPSequencerClient::kErrorDatagramTooLarge;
    case EAFNOSUPPORT:
    case EOPNOTSUPP: return C_TRTPSequencerClient::kErrorUnsupportedOperation;
    default: return C_TRTPSequencerClient::kErrorNetwork;
    }
}

I_TServersManager* RtpServersManager()
{
    return I_TServersManager::Get();
}

// Runs fn on the GUI thread with its own copy of the message; the copy goes with it.
void PostMessageCopy(const S_TMessage* message, std::function<void(S_TMessage*)> fn)
{
    // ProcessBuffer deletes the original soon after Dispatch returns, so the queued call needs a
    // message of its own. Shared ownership lets the lambda be copied without copying the message.
    std::shared_ptr<S_TMessage> copy(S_TMessage::Clone(message));
    if (!copy) return;
    PostToGuiThread([copy, fn] { fn(copy.get()); });
}
}  // namespace

C_TRTPSequencerClient::C_TRTPSequencerClient(I_TNetworkServer* network, qint32 kind, quint16 mediaType)
    : QObject(nullptr), C_TSequencerClientConnect(network, false), m_kind(kind), m_mediaType(mediaType)
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    if (bandwidth) {
        const bool overTcp = m_kind == C_TBandwitdthManager::kAudio ? bandwidth->IsAudioOverTcp()
                                                                    : bandwidth->IsVideoOverTcp();
        if (overTcp) {
            // Starting in TCP mode also keeps ApplySwitchRule and the keep-alive from running.
            m_tcpMode = true;
            SetNetworkStateUdpDisabled();
        }
    }

    m_udp = dynamic_cast<I_TUdpTransport*>(network);
    // The transport keeps a raw pointer to this client until Detach takes it back.
    if (I_TUdpTransport* udp = m_udp.load()) udp->SetSequencer(this);

    m_creationTime = C_TClock::MonotonicMs();
    m_lastSpeakerCheck = m_creationTime;
    m_keepAlive = std::make_unique<S_TUdpKeepAlive>();
    m_keepAliveTimer = new QTimer(this);
    m_keepAliveTimer->setInterval(kKeepAlivePeriodMs);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &C_TRTPSequencerClient::sendUdpKeepAlive);
    m_keepAliveTimer->start();

    I_TRtpDataRenderer* renderer = nullptr;
    C_TMain* main = C_TMain::Get();
    const bool video = m_mediaType == S_TVideoBuffer::kType;
    if (!video) {
        m_lagThreshold = kAudioLagThreshold;
        if (C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr) renderer = audio->GetMixer();
    } else {
        m_lagThreshold = kVideoLagThreshold;
        if (auto* resources = main ? main->GetResourceManager() : nullptr)
            renderer = resources->GetVideoStreamProvider();
    }
    // Created before the sink, which holds a raw pointer to it. Reports go directly to the
    // connection, while the sink gets this client as its sender.
    m_statistics = std::make_unique<C_TRtpReceiveStatistics>(network, Observer());
    m_sink = std::make_unique<C_TRtpMediaSink>(this, m_statistics.get(), renderer, LocalUserId(), video);

    if (bandwidth) {
        // These limits steer the packet dropping in SendMediaByTcp; the maximum loss below is the
        // one ApplySwitchRule compares with. Without a bandwidth manager they keep their initial
        // values.
        bandwidth->GetTCPDrop(m_rttStartDrop, m_rttStop, m_stopDuration, m_resetPeriod);
        m_udpMaxLossUp = bandwidth->GetUDPMaxLossUp();
    }
}

C_TRTPSequencerClient::~C_TRTPSequencerClient()
{
    // Comes first so that a call which gets the lock later finds no connection and returns early,
    // which lets the wait below come to an end.
    Detach();
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        delete m_keepAliveTimer;
        m_keepAliveTimer = nullptr;
    }
    // A send or an update that started before the detach (or still waits for the lock) ends
    // before anything it uses goes.
    while (m_busy.load() != 0) {
        // On the GUI thread events keep running during the wait, so work queued there is not held
        // up by it; another thread just gives up its time slice.
        if (IsGuiThread() && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        else
            std::this_thread::yield();
    }
    // The sink goes before the statistics it points to.
    m_sink.reset();
    m_statistics.reset();
    m_keepAlive.reset();
}

int C_TRTPSequencerClient::GetTcpBufferedBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_tcpBuffer.size();
}

QString C_TRTPSequencerClient::GetKindText() const
{
    return m_kind == C_TBandwitdthManager::kAudio ? QStringLiteral("audio") : QStringLiteral("video");
}

QString C_TRTPSequencerClient::GetClassName()
{
    return QStringLiteral("C_TRTPSequencerClient") + GetKindText();
}

// Cuts the client off from connection, transport, timer and renderer without destroying anything.
// A second call does no harm: the exchange then yields null and the other steps can be repeated.
void C_TRTPSequencerClient::Detach()
{
    C_TBusyScope busy(m_busy);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    I_TUdpTransport* udp = m_udp.exchange(nullptr);
    m_network = nullptr;
    // Another client may have registered with the transport since, and its registration must stay.
    if (udp && udp->GetSequencer() == this) udp->SetSequencer(nullptr);
    if (m_keepAliveTimer) {
        // A QTimer may only be stopped from its own thread, so elsewhere the stop is queued.
        // Disconnecting first keeps timeouts in between from starting another keep-alive.
        m_keepAliveTimer->disconnect(this);
        if (m_keepAliveTimer->thread() == QThread::currentThread())
            m_keepAliveTimer->stop();
        else
            QMetaObject::invokeMethod(m_keepAliveTimer, "stop", Qt::QueuedConnection);
    }
    if (m_sink) m_sink->SetRenderer(nullptr);
    if (m_statistics) m_statistics->SetConnection(nullptr);
}

void C_TRTPSequencerClient::ReceiveMessage(S_TMessage* message)
{
    if (!message) return;
    TLOG3(QStringLiteral("C_TRTPSequencerClient::ReceiveMessage() ") + GetKindText() + QStringLiteral(" > Receive ")
          + message->ToString());
}

// The returned frame number is always 0. The useful result is ms, the time since the last
// StartFrameClock, or 0 while the clock has not been started.
quint32 C_TRTPSequencerClient::GetFrame(qint64& ms)
{
    const qint64 arrival = m_frameArrival.load();
    ms = m_clockStarted.load() ? C_TClock::MonotonicMs() - arrival : 0;
    return 0;
}

quint64 C_TRTPSequencerClient::GetFrameTime(bool)
{
    qint64 ms = 0;
    GetFrame(ms);
    // A negative time would turn into a huge value in the unsigned result, so it is cut to 0.
    return static_cast<quint64>(qMax<qint64>(0, ms));
}

void C_TRTPSequencerClient::StartFrameClock()
{
    m_frameArrival = C_TClock::MonotonicMs();
    m_clockStarted = true;
}

// ---- identity and settings ---------------------------------------------------------------

quint64 C_TRTPSequencerClient::LocalUserId() const
{
    // The manager's identity belongs to the GUI thread (its channel 0 may be going while a
    // media sender runs); other threads read this channel's own copy of the same id, which
    // its connection keeps until the client is detached.
    if (IsGuiThread()) {
        I_TServersManager* servers = I_TServersManager::Get();
        const quint64 id = servers ? servers->GetUserID() : 0;
        // Kept for the other threads, which fall back on it when the connection is gone or has no
        // id yet.
        m_cachedUserId = id;
        return id;
    }
    I_TNetworkServer* network = m_network.load();
    const quint64 own = network ? network->GetUserID() : 0;
    // An id of 0 means that none is known.
    return own != 0 ? own : m_cachedUserId.load();
}

C_TNetworkObserver* C_TRTPSequencerClient::Observer() const
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return bandwidth ? bandwidth->GetObserver(m_kind) : nullptr;
}

void C_TRTPSequencerClient::SetNetworkStateUdpDisabled()
{
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkState* state = main ? main->GetNetworkState() : nullptr) state->SetUdpDisabled();
}

void C_TRTPSequencerClient::StoreSwitchReason(const QString& reason)
{
    if (C_TMain* main = C_TMain::Get()) main->SetPendingLog(QStringLiteral("TCP_SWITCH"), reason);
}

// Builds the IPv4-mapped form: ten zero bytes, two bytes of 0xff, then the address with its
// highest byte first. The input is in host order, so 0x01020304 ends in the bytes 1, 2, 3, 4.
QByteArray C_TRTPSequencerClient::MappedIPv6(quint32 ipv4)
{
    QByteArray address(16, '\0');
    address[10] = char(0xff);
    address[11] = char(0xff);
    address[12] = char((ipv4 >> 24) & 0xff);
    address[13] = char((ipv4 >> 16) & 0xff);
    address[14] = char((ipv4 >> 8) & 0xff);
    address[15] = char(ipv4 & 0xff);
    return address;
}

quint32 C_TRTPSequencerClient::UdpWireSize(quint32 length)
{
    // A length of exactly 1468 needs its own case, as the division plus one would give 2. So 100
    // bytes count as 100 + 52 = 152, 1468 as 1520, and 1469 takes two packets and counts as 1469 +
    // 104 = 1573.
    const quint32 packets = length == kRtpPacketBytes ? 1 : length / kRtpPacketBytes + 1;
    return length + kRtpPacketOverhead * packets;
}

// ---- sending -----------------------------------------------------------------------------

void C_TRTPSequencerClient::EnterTcpMode(const QString& logText, const QString& reason, bool log)
{
    if (log) TLOG_SIGNIFICANT(logText);
    StoreSwitchReason(reason);
    // From here on TSendMessage takes the TCP path and sendUdpKeepAlive returns at once.
    m_tcpMode = true;
    SetNetworkStateUdpDisabled();
}

// Tests the grounds for leaving UDP in order: too many fails, too much average loss, then the
// user's setting. TSendMessage calls it only while UDP is acknowledged and still in use.
void C_TRTPSequencerClient::ApplySwitchRule()
{
    const QString kind = GetKindText();
    C_TNetworkObserver* observer = Observer();
    // Fails come from two places: sends the socket does not support, counted in SendDatagram, and
    // reports that lag too far behind, counted in OnRtcpStat.
    if (m_fails.load() > kMaxFails) {
        EnterTcpMode(QStringLiteral("C_TRTPSequencerClient::TSendMessage() ") + kind
                         + QStringLiteral(" too many fails switch to TCP "),
                     kind + QStringLiteral(" udp failing"), true);
    } else if (observer && observer->GetLossUpAverage() > static_cast<float>(m_udpMaxLossUp)) {
        EnterTcpMode(QStringLiteral("C_TRTPSequencerClient::TSendMessage() ") + kind
                         + QStringLiteral(" to much loss switch to TCP"),
                     kind + QStringLiteral(" udp big loss"), true);
        // The UDP round trips say nothing of the TCP path: the filter starts again low.
        for (int i = 0; i < kRoundTripResetSamples; ++i) observer->SetRtt(0);
    }
    // EnterTcpMode has set the flag if a rule above applied; stopping here keeps that reason from
    // being overwritten by the user's.
    if (m_tcpMode.load()) return;
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    const bool byUser = bandwidth && (m_kind == C_TBandwitdthManager::kAudio ? bandwidth->IsAudioOverTcp()
                                                                            : bandwidth->IsVideoOverTcp());
    if (byUser)
        EnterTcpMode(QStringLiteral("C_TRTPSequencerClient::TSendMessage() ") + kind
                         + QStringLiteral(" switch to TCP by user"),
                     kind + QStringLiteral(" user changed"), true);
}

// Picks the path for one message. True does not promise delivery: media dropped on purpose, or
// lost in a tolerated send failure, also returns true. Without a connection or a message the
// result is false.
bool C_TRTPSequencerClient::TSendMessage(S_TMessage* message)
{
    C_TBusyScope busy(m_busy);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    I_TNetworkServer* network = m_network.load();
    if (!network || !message) return false;
    if (C_TAESCipher* cipher = network->GetCryptKey()) message->m_cipher = cipher;

    // Runs before the path is chosen, so a switch already applies to this message. Messages other
    // than media trigger the check too.
    if (!m_tcpMode.load() && m_udpAcknowledged.load()) ApplySwitchRule();
    if (message->GetType() != m_mediaType) return network->TSendMessage(message);

    bool udpOpen = false;
    if (I_TUdpTransport* udp = m_udp.load()) {
        // This is only a look at the descriptor. SendDatagram locks and tests it again, because it
        // may be closed in between. The unlock is due even when there is no descriptor.
        udpOpen = udp->LockUdpDescriptor() >= 0;
        udp->UnlockUdpDescriptor();
    }
    if (!m_tcpMode.load() && m_udpAcknowledged.load() && udpOpen) return SendMediaByUdp(message);
    return SendMediaByTcp(network, message);
}

bool C_TRTPSequencerClient::SendMediaByUdp(S_TMessage* message)
{
    I_TServersManager* servers = RtpServersManager();
    // Returning before the counter is taken leaves no gap in the numbering, so the lag seen by
    // OnRtcpStat does not grow.
    if (!servers || servers->GetConnectedUsers() < 2) return true;  // nobody would receive it

    // Counter and sender id must be set before the message is turned into bytes. m_sendSequence
    // holds the next number to use, and a number stays used even if the send fails.
    if (auto* media = dynamic_cast<S_TMediaBuffer*>(message)) media->m_counter = m_sendSequence++;
    message->m_senderId = LocalUserId();
    const QByteArray bytes = S_TMessage::ToByte(message);
    const QString kind = GetKindText();
    if (bytes.isEmpty()) return false;  // the codec logged why

    I_TUdpTransport* udp = m_udp.load();
    // Counted before the send, so datagrams that fail are included. The size is the estimate with
    // packet overhead, not just the payload.
    if (C_TRtt* rtt = udp ? udp->GetUdpRtt() : nullptr) rtt->CountUdpSent(UdpWireSize(static_cast<quint32>(bytes.size())));

    const S_TUdpSendResult result = SendDatagram(bytes, true);
    if (result.m_sent) {
        ++m_datagramsSent;
        m_lastUdpSend = C_TClock::MonotonicMs();
        m_sendFailures = 0;
        if (I_TNetworkServer* network = m_network.load())
            C_TMessageLogger::LogMessage(network, network->GetKindName(), message, false);
        m_udpUsed = true;
        return true;
    }
    TLOG_ERROR(QStringLiteral("C_TRTPSequencerClient::TSendMessage() ") + kind + QStringLiteral(" UDP Socket send fails (")
               + QString::number(result.m_attempts) + QStringLiteral(" try). Error ") + QString::number(result.m_error)
               + QStringLiteral(" : ") + result.m_errorText + QStringLiteral(" packet size : ")
               + QString::number(bytes.size()));
    // Records the failure as upstream loss in the observer whose average ApplySwitchRule tests.
    if (C_TNetworkObserver* observer = Observer()) observer->SetLossUp(kSendFailureLoss);
    // Failures in a row are hidden from the caller up to kMaxSendFailures. The next one returns
    // false and starts the count again, as does a successful send.
    if (++m_sendFailures <= kMaxSendFailures) return true;
    m_sendFailures = 0;
    return false;
}

// Sends one datagram to the server, holding the descriptor lock throughout so that the socket
// stays the same for all attempts. With retry false there is one attempt. Callers must go by
// m_sent: after a success on a later attempt, the error fields still describe the earlier failure.
C_TRTPSequencerClient::S_TUdpSendResult C_TRTPSequencerClient::SendDatagram(const QByteArray& bytes, bool retry)
{
    S_TUdpSendResult result;
    I_TUdpTransport* udp = m_udp.load();
    I_TNetworkServer* network = m_network.load();
    if (!udp || !network) {
        result.m_error = kErrorNetwork;
        result.m_errorText = QStringLiteral("no UDP socket");
        return result;
    }
    const int descriptor = udp->LockUdpDescriptor();
    if (descriptor < 0) {
        udp->UnlockUdpDescriptor();
        result.m_attempts = 1;
        result.m_error = kErrorNetwork;
        result.m_errorText = QStringLiteral("no UDP socket");
        return result;
    }

    // The socket is bound to the dual-stack any-address: an IPv6 socket takes the server's
    // IPv4 address in its mapped form.
    sockaddr_storage local {};
    socklen_t localLength = sizeof(local);
    // If the socket's family cannot be read, it is taken for IPv6, the usual case here.
    const bool ipv6 = ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
                      || local.ss_family == AF_INET6;
    const quint32 ipv4 = network->GetIPv4();
    const quint16 port = network->GetPort();
    sockaddr_in6 target6 {};
    sockaddr_in target4 {};
    const sockaddr* target = nullptr;
    socklen_t targetLength = 0;
    if (ipv6) {
        target6.sin6_family = AF_INET6;
        target6.sin6_port = htons(port);
        const QByteArray mapped = MappedIPv6(ipv4);
        std::memcpy(&target6.sin6_addr, mapped.constData(), 16);
        target = reinterpret_cast<const sockaddr*>(&target6);
        targetLength = sizeof(target6);
    } else {
        target4.sin_family = AF_INET;
        target4.sin_port = htons(port);
        // GetIPv4 gives host order, while the socket address needs network order.
        target4.sin_addr.s_addr = htonl(ipv4);
        target = reinterpret_cast<const sockaddr*>(&target4);
        targetLength = sizeof(target4);
    }

    for (int attempt = 1; attempt <= kMaxUdpAttempts; ++attempt) {
        result.m_attempts = attempt;
        const ssize_t sent = ::sendto(descriptor, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL,
                                      target, targetLength);
        if (sent == bytes.size()) {
            result.m_sent = true;
            break;
        }
        // A short send leaves no errno of its own. It is treated as a datagram that is too large,
        // which ends the attempts.
        const int error = sent < 0 ? errno : EMSGSIZE;
        result.m_error = RtpSocketErrorOf(error);
        result.m_errorText = QString::fromLocal8Bit(std::strerror(error));
        bool stop = !retry;
        // The same bytes would be too large again, so repeating them is pointless.
        if (result.m_error == kErrorDatagramTooLarge) {
            stop = true;
        } else if (result.m_error == kErrorUnsupportedOperation) {
            // Enough of these make ApplySwitchRule move the channel to TCP.
            ++m_fails;
            stop = true;
        } else if (attempt == 1) {
            // Let the pending datagrams drain before the next attempt.
            pollfd writable {descriptor, POLLOUT, 0};
            ::poll(&writable, 1, kUdpFlushWaitMs);
        }
        C_TClock::SleepMs(kUdpRetrySleepMs);
        if (stop) break;
    }
    udp->UnlockUdpDescriptor();
    return result;
}

// Sends media over TCP and thins it out when the round trip is long, as queued media would only
// arrive later still. Above m_rttStartDrop every third packet is skipped; from m_rttStop on,
// sending first pauses for a while. A dropped packet returns true like a sent one.
bool C_TRTPSequencerClient::SendMediaByTcp(I_TNetworkServer* network, S_TMessage* message)
{
    C_TNetworkObserver* observer = Observer();
    const qint32 rtt = observer ? observer->GetRtt() : 0;
    const qint32 rate = observer ? static_cast<qint32>(observer->GetPacketRateUp()) : 0;
    const QString kind = GetKindText();

    if (rtt > m_rttStartDrop) {
        m_highLatency = true;
        ++m_highLatencyCount;
        ++m_skipCount;
        // Limits the log: counts 3, 6 and so on up to 99 give a warning, then it stays quiet until
        // the count passes 300 and starts again.
        if (m_highLatencyCount % 3 == 0 && m_highLatencyCount < 100)
            TLOG_WARNING(QStringLiteral("C_TRTPSequencerClient > ") + kind
                         + QStringLiteral(" TCP Mode, high latency, skip 1/3 packets"));
        if (m_highLatencyCount > 300) m_highLatencyCount = 0;
    } else {
        // A round trip back within the limit ends the episode, so the next one begins with a full
        // pause.
        m_skipCount = 0;
        m_stopCount = 0;
    }

    // The pause is measured in packets, using the current send rate. With a duration of 500 and a
    // rate of 50 the limit is 500 * 50 / 1000 = 25, so counts 0 to 25 drop 26 packets before
    // sending resumes.
    if (rtt >= m_rttStop && m_stopCount <= m_stopDuration * rate / 1000) {
        if (m_stopCount == 0)
            TLOG_WARNING(QStringLiteral("C_TRTPSequencerClient > ") + kind
                         + QStringLiteral(" TCP Mode, high latency, stop sending 500 ms packets"));
        ++m_stopCount;
        return true;
    }
    // m_skipCount also grows during the pause, so it measures the whole episode. With a reset
    // period of 5000 and a rate of 50, the count passes 250 and the cleared m_stopCount allows
    // another pause.
    if (m_skipCount > m_resetPeriod * rate / 1000) {
        m_skipCount = 0;
        m_stopCount = 0;
    }
    // Counts 1 and 2 pass and 3 is dropped, then 4 and 5 pass and 6 is dropped.
    if (rtt > m_rttStartDrop && m_skipCount % 3 == 0) return true;
    network->TSendMessage(message);
    m_highLatency = false;
    return true;
}

// Runs on each timeout of m_keepAliveTimer. It does not wait for the UDP acknowledgement, so
// datagrams go out even while media still takes TCP.
void C_TRTPSequencerClient::sendUdpKeepAlive()
{
    C_TBusyScope busy(m_busy);
    if (m_tcpMode.load()) return;
    // Both ids are read before the lock is taken, so the manager is not called here with m_mutex
    // held.
    const quint64 userId = LocalUserId();
    I_TServersManager* servers = I_TServersManager::Get();
    const quint64 sessionId = servers ? servers->GetSessionID() : kNoSessionId;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Tested under the lock, since Detach may have run while this call was waiting for it.
    if (!m_keepAlive || !m_udp.load() || !m_network.load()) return;
    m_keepAlive->m_senderId = userId;
    m_keepAlive->m_sessionId = sessionId;
    const QByteArray bytes = S_TMessage::ToByte(m_keepAlive.get());
    if (bytes.isEmpty()) return;
    SendDatagram(bytes, false);  // a lost keep-alive is made good by the next one
}

// ---- receiving ---------------------------------------------------------------------------

bool C_TRTPSequencerClient::UpdateFrame(bool sendStep)
{
    // Marks the call as running before it waits for the lock; the destructor waits until the count
    // is back to 0.
    C_TBusyScope busy(m_busy);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    I_TNetworkServer* network = m_network.load();
    if (!network) return false;
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();

    network->ReadTcpData(m_tcpBuffer);
    // An incomplete message at the end stays in m_tcpBuffer and is completed by a later read.
    ProcessBuffer(network, m_tcpBuffer, false);
    // One datagram at a time: each holds its own frames.
    while ((network = m_network.load()) != nullptr) {
        m_udpBuffer.clear();
        // False means that no datagram is left for this update.
        if (!network->ReadUdpData(m_udpBuffer)) break;
        ProcessBuffer(network, m_udpBuffer, true);
    }
    m_udpBuffer.clear();
    // Comes after the reading, so a report due now includes the packets of this update.
    if (m_statistics) m_statistics->SendReports();

    // Only the audio client clears stale speakers, and only in updates with sendStep set, at most
    // once per kSpeakerCheckPeriodMs.
    if (m_kind == C_TBandwitdthManager::kAudio && sendStep) {
        const qint64 now = C_TClock::MonotonicMs();
        if (now - m_lastSpeakerCheck > kSpeakerCheckPeriodMs) {
            m_lastSpeakerCheck = now;
            C_TMain* main = C_TMain::Get();
            if (C_TRoom* room = main ? main->GetRoom() : nullptr) room->ClearStaleSpeakers();
        }
    }
    return true;
}

void C_TRTPSequencerClient::ProcessBuffer(I_TNetworkServer* network, QByteArray& buffer, bool udp)
{
    if (buffer.isEmpty()) return;
    C_TMain* main = C_TMain::Get();
    I_TUdpTransport* transport = m_udp.load();
    if (main && main->IsTableRunning())
        if (C_TRtt* rtt = transport ? transport->GetUdpRtt() : nullptr) rtt->Update();

    if (udp) {
        // A datagram is taken whole or not at all: a short, long or corrupt one is dropped
        // alone, and the next datagram is read on its own.
        std::vector<std::unique_ptr<S_TMessage>> messages;
        // The datagram is read to its end before anything is dispatched. If the third of three
        // frames is corrupt, the first two have had no effect either.
        int offset = 0;
        bool whole = false;
        for (;;) {
            S_TMessage* read = nullptr;
            const int result = S_TMessage::ReadFromByte(buffer, offset, read, network->GetCryptKey());
            if (result != S_TMessage::kReadLast && result != S_TMessage::kReadMore) break;
            if (!read) break;
            messages.emplace_back(read);
            if (result == S_TMessage::kReadLast) {
                whole = true;
                break;
            }
        }
        const int size = buffer.size();
        buffer.clear();
        if (!whole) {
            TLOG_WARNING(GetClassName() + QStringLiteral("::UpdateFrame() > UDP datagram of ") + QString::number(size)
                         + QStringLiteral(" bytes does not hold whole frames, dropped"));
            return;
        }
        // Handling a message may destroy this client. The local shared pointer keeps the flag
        // readable after that, so it can be tested without touching a member.
        std::shared_ptr<std::atomic<bool>> alive = AliveToken();
        for (std::unique_ptr<S_TMessage>& message : messages) {
            // A handler may also have detached the client, which leaves it alive but without a
            // connection.
            if (!(network = m_network.load())) return;
            C_TMessageLogger::LogMessage(network, network->GetKindName(), message.get(), true);
            Dispatch(network, message.get());
            message.reset();
            if (!alive->load()) return;
        }
        return;
    }

    // TCP is a stream, so each message is dispatched as soon as it has been read, and a frame cut
    // off at the end is not an error.
    int offset = 0;
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    while ((network = m_network.load()) != nullptr) {
        S_TMessage* read = nullptr;
        const int result = S_TMessage::ReadFromByte(buffer, offset, read, network->GetCryptKey());
        if (result != S_TMessage::kReadLast && result != S_TMessage::kReadMore) break;
        std::unique_ptr<S_TMessage> message(read);
        if (!message) break;
        C_TMessageLogger::LogMessage(network, network->GetKindName(), message.get(), true);
        Dispatch(network, message.get());
        message.reset();
        // Returns without removing the consumed bytes, because the buffer belongs to the client
        // that is gone.
        if (!alive->load()) return;
        if (result == S_TMessage::kReadLast) break;
    }
    // Removes just the bytes that were read. With 100 bytes held and offset at 90, the last 10
    // move to the front and wait for more.
    if (offset > 0) buffer.remove(0, offset);
}

void C_TRTPSequencerClient::Dispatch(I_TNetworkServer* network, S_TMessage* message)
{
    // Runs under the client's lock on the updating thread. Work that belongs to the GUI thread is
    // posted as a copy, since the message does not outlive this call by long; the casts rely on
    // the type matching the class.
    switch (message->GetType()) {
    case S_TServerConnect::kType:
    case S_TSessionConnect::kType:
    case S_TSessionCreate::kType:
    case S_TSessionDisconnect::kType:
    case S_TSessionDescription::kType:
        // The handlers reach the manager, the controller and the GUI.
        PostHandshake(message);
        break;
    case S_TDummy::kType:
        TLOG1(QStringLiteral("RECEIVE MEDIA FAKE MSG"));
        break;
    case S_TRtt::kType:
        if (I_TUdpTransport* udp = m_udp.load())
            if (C_TRtt* rtt = udp->GetUdpRtt()) rtt->OnRtt(static_cast<S_TRtt*>(message));
        break;
    case S_TRtcpStat::kType:
        OnRtcpStat(static_cast<const S_TRtcpStat*>(message));
        break;
    case S_TLimitBPEmiter::kType:
        // The bandwidth manager's settings are the GUI thread's.
        PostMessageCopy(message, [](S_TMessage* copy) {
            if (C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance())
                bandwidth->ReceiveServerLimitRate(static_cast<const S_TLimitBPEmiter*>(copy));
        });
        break;
    case S_TSoundBuffer::kType: {
        C_TMain* main = C_TMain::Get();
        // The speaker is marked whether or not there is a renderer to play the sound.
        if (C_TRoom* room = main ? main->GetRoom() : nullptr) room->MarkSpeaker(message->m_senderId);
        if (m_sink) m_sink->Deliver(static_cast<S_TMediaBuffer*>(message));
        break;
    }
    case S_TVideoBuffer::kType:
        if (m_sink) m_sink->Deliver(static_cast<S_TMediaBuffer*>(message));
        break;
    case S_TVideoStream::kType:
        PostMessageCopy(message, [](S_TMessage* copy) {
            C_TMain* main = C_TMain::Get();
            auto* resources = main ? main->GetResourceManager() : nullptr;
            if (C_TResourceStreamVideoProvider* provider = resources ? resources->GetVideoStreamProvider() : nullptr)
                provider->OnVideoStreamMessage(*static_cast<const S_TVideoStream*>(copy));
        });
        break;
    case S_TUdpAck::kType:
        ++m_udpAcks;
        // Opens the UDP path: from now on TSendMessage may send media as datagrams and checks the
        // switch rule.
        m_udpAcknowledged = true;
        break;
    default:
        // The emitter's receivers are the GUI thread's.
        PostMessageCopy(message, [](S_TMessage* copy) {
            if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Emit(copy);
        });
        break;
    }
    Q_UNUSED(network);
}

void C_TRTPSequencerClient::OnRtcpStat(const S_TRtcpStat* message)
{
    // u32 arithmetic: a report ahead of the send sequence wraps to a large lag.
    const quint32 lag = m_sendSequence.load() - message->m_highestCounter;
    // Lag counts as a fail only once a datagram has been sent. Audio and video have their own
    // thresholds, set in the constructor.
    if (m_udpUsed.load() && lag > m_lagThreshold) ++m_fails;
    if (C_TNetworkObserver* observer = Observer()) {
        // Converts the fraction to a percentage: 102 of 255 becomes 40. This value also feeds the
        // loss that ApplySwitchRule looks at.
        observer->SetLossUp(static_cast<float>(message->m_fractionLost) * 100.0f / kFractionScale);
        observer->SetJitterUp(static_cast<qint32>(message->m_jitter));
    }
}
