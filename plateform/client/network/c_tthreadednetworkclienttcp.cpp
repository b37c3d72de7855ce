/*
 * Runs one TCP connection to a server, plus a UDP socket for the audio and video kinds, on a
 * thread of its own. Init builds the sockets on the caller's thread, wires the signals and moves
 * the object to m_thread. From then on callers change the status or fill the send buffer and emit
 * a signal, and DoActionOnStatus, SendData and Stop do the socket work there. Received bytes wait
 * in buffers for ReadTcpData and ReadUdpData. Nested locks are taken in the order send, TCP, UDP,
 * port. Outside unplugged mode, Configure and Start must come before Connect.
 */
#include "c_tthreadednetworkclienttcp.h"

#include "c_tclock.h"
#include "c_tconnectionhost.h"
#include "c_tmessagelogger.h"
#include "c_trtt.h"
#include "i_tsequencerclient.h"
#include "s_tmessage.h"
#include "s_tserveraskconnect.h"
#include "s_tsessionaskdisconnect.h"
#include "s_tsessionupdatefromtoken.h"
#include "tchannels.h"
#include "tconfoptions.h"
#include "tconnectionstatus.h"
#include "tdatetimeutils.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tscripteventtypes.h"
#include "tsystemutils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QRegularExpression>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {
constexpr int kWaitForSendRounds = 100;
constexpr int kWaitForSendStepMs = 12;
// Counted from the first refused SendAll; a refusal later than this asks the host to end the
// session.
constexpr qint64 kBadStatusEndMs = 5000;
// CheckIdle judges neither link quality nor silence until this long after Connected stamped the
// connection.
constexpr qint64 kIdleGraceAfterConnectMs = 20000;
// This limit or the round-trip limit below is enough to report a bad link. Closing the connection
// depends on m_idleLimit instead.
constexpr qint64 kBadLinkSilenceMs = 10000;
constexpr qint32 kBadLinkRttMs = 1500;
constexpr int kDestructorPollMs = 66;
constexpr int kTypeOfService = 160;

// These kinds get a UDP socket in Init and an immediate flush after each write in SendData.
bool IsMediaKind(qint32 kind)
{
    return kind == TChannel::kAudio || kind == TChannel::kVideo;
}

QString KindNameOf(qint32 kind)
{
    switch (kind) {
    case TChannel::kLogical: return QStringLiteral("serverLogical");
    case TChannel::kAudio: return QStringLiteral("serverAudio");
    case TChannel::kVideo: return QStringLiteral("serverVideo");
    case TChannel::kApplication: return QStringLiteral("serverApplication");
    case TChannel::kFile: return QStringLiteral("serverFile");
    case TChannel::kContact: return QStringLiteral("serverContact");
    default: return QStringLiteral("serverUnknown");
    }
}
}  // namespace

C_TThreadedNetworkClientTCP::C_TThreadedNetworkClientTCP()
{
    // Qt can deliver a signal across threads only when its argument types are registered.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    m_thread.setObjectName(QStringLiteral("C_TThreadedNetworkClientTCP"));
}

// Must run on a thread other than m_thread: the last loop waits for m_thread to end, which it
// could not do while executing this destructor. The members stay alive during that wait, so the
// queued Stop can still use them.
C_TThreadedNetworkClientTCP::~C_TThreadedNetworkClientTCP()
{
    // Before the locks: Detach waits for a send in progress on the client's lock, and that
    // send may be adding to this connection's send buffer.
    if (I_TSequencerClient* sequencer = m_sequencer.exchange(nullptr)) sequencer->Detach();
    // Waits for a media sender that holds the descriptor; whoever asks afterwards gets -1.
    WithdrawUdpDescriptor();
    {
        C_TMutexLocker sendLock(&m_sendMutex);
        C_TMutexLocker tcpLock(&m_tcpMutex);
        C_TMutexLocker udpLock(&m_udpMutex);

        const QString name = KindNameCache();
        C_TMessageLogger::LogEndStatus(this, name);
        TLOG1(name + QStringLiteral(" Last packet send ") + DateTimeToLogString(m_lastSend.load(), true)
              + QStringLiteral(" Last packet receive ") + DateTimeToLogString(m_lastReceive.load(), true));

        m_sequencer = nullptr;
        m_idleTimer.stop();
        m_idleTimer.disconnect();
        emit Ended();  // queued to m_thread, where Stop quits it

        m_tcpReceiveBuffer.clear();
        m_udpReceiveBuffer.clear();
        m_sendBuffer.clear();
        // AddMessage uses the probe under the send lock, so it is destroyed under that lock too.
        m_rtt.reset();
    }
    // The thread's last act is Stop; its sockets are deleted there.
    while (m_thread.isRunning()) m_thread.wait(kDestructorPollMs);
}

// ---- identity and names ------------------------------------------------------------------

void C_TThreadedNetworkClientTCP::SetAuthorization(const QString& authorization)
{
    m_authorization = authorization;
}

QString C_TThreadedNetworkClientTCP::GetAuthorization() const
{
    return m_authorization;
}

void C_TThreadedNetworkClientTCP::SetIPv4(quint32 address)
{
    C_TMutexLocker lock(&m_portMutex);
    m_ipv4 = address;
}

quint32 C_TThreadedNetworkClientTCP::GetIPv4() const
{
    C_TMutexLocker lock(&m_portMutex);
    return m_ipv4;
}

void C_TThreadedNetworkClientTCP::SetPort(quint16 port)
{
    C_TMutexLocker lock(&m_portMutex);
    m_port = port;
}

quint16 C_TThreadedNetworkClientTCP::GetPort() const
{
    C_TMutexLocker lock(&m_portMutex);
    return m_port;
}

// The order is a preference: ChooseAPort takes the first port that is not in the failed list.
void C_TThreadedNetworkClientTCP::SetPorts(const QList<quint16>& ports)
{
    C_TMutexLocker lock(&m_portMutex);
    m_ports = ports;
}

QList<quint16> C_TThreadedNetworkClientTCP::GetPorts() const
{
    C_TMutexLocker lock(&m_portMutex);
    return m_ports;
}

// The name is derived from the first valid kind and then kept. A kind outside the known range
// gives "serverUnknown" without storing it, so a later valid kind still gets its name. Setting an
// empty name through SetKindNameCache makes the next call derive it again.
QString C_TThreadedNetworkClientTCP::GetKindName()
{
    C_TMutexLocker lock(&m_kindNameMutex);
    if (!m_kindName.isEmpty()) return m_kindName;
    const qint32 kind = m_kind.load();
    if (kind < TChannel::kLogical || kind > TChannel::kContact) return KindNameOf(kind);
    m_kindName = KindNameOf(kind);
    return m_kindName;
}

void C_TThreadedNetworkClientTCP::SetKindNameCache(const QString& name)
{
    C_TMutexLocker lock(&m_kindNameMutex);
    m_kindName = name;
}

// Reads the name without deriving it, so it may be empty before the first GetKindName.
QString C_TThreadedNetworkClientTCP::KindNameCache() const
{
    C_TMutexLocker lock(&m_kindNameMutex);
    return m_kindName;
}

QString C_TThreadedNetworkClientTCP::Prefix()
{
    return QStringLiteral("C_TThreadedNetworkClientTCP-") + GetKindName();
}

QString C_TThreadedNetworkClientTCP::UserIdHex() const
{
    return QString::number(GetUserID(), 16);
}

// The caller holds m_portMutex, so that the address and port printed belong to the same
// configuration. GetAddressText is the form for callers without the lock.
QString C_TThreadedNetworkClientTCP::AddressTextLocked() const
{
    return IPv4ToString(m_ipv4) + QLatin1Char(':') + QString::number(m_port);
}

QString C_TThreadedNetworkClientTCP::GetAddressText() const
{
    C_TMutexLocker lock(&m_portMutex);
    return AddressTextLocked();
}

QString C_TThreadedNetworkClientTCP::StatusName(qint32 status)
{
    static const char* const kNames[] = {"unknown",   "disconnecting", "disconnected",
                                         "connecting", "connected",     "logging",
                                         "logged",    "reconnecting",  "tabbled"};
    // The status is used as an index, so a status added to the range must get its name at the same
    // position; a wrong number of names stops the build.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == TConnectionStatus::kInTable + 1, "one name per status");
    // A value outside the table gives an empty string instead of reading past the array.
    if (status < TConnectionStatus::kUnknown || status > TConnectionStatus::kInTable) return QString();
    return QString::fromLatin1(kNames[status]);
}

QString C_TThreadedNetworkClientTCP::GetStatusText() const
{
    return StatusName(GetStatusValue());
}

// Wall time, because these stamps are also logged as dates. The limits in Connect, SendAll and
// WaitForSend use the monotonic clock, which a change of the system's date does not move.
qint64 C_TThreadedNetworkClientTCP::Now()
{
    return C_TClock::WallMs();
}

I_TConnectionHost* C_TThreadedNetworkClientTCP::Host()
{
    return C_TConnectionHost::Get();
}

// ---- configuration and start -------------------------------------------------------------

void C_TThreadedNetworkClientTCP::Configure(quint32 ipv4, const QList<quint16>& ports, qint32 kind)
{
    {
        // Keeps m_tcpSocket from being cleared by the connection thread while it is examined here.
        C_TMutexLocker tcpLock(&m_tcpMutex);
        m_kind = kind;
        bool changed = false;
        QString current;
        {
            // The comparison must come before the new values are stored below, and the text is
            // taken here so that the log shows the old address.
            C_TMutexLocker portLock(&m_portMutex);
            changed = ipv4 != m_ipv4 || ports != m_ports;
            current = AddressTextLocked();
        }
        if (m_tcpSocket && GetStatus() != TConnectionStatus::kDisconnected && changed) {
            TLOG1(QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::Configure() Current ") + current
                  + QStringLiteral(" attemp to reconfigure a connected socket new IPv4=") + IPv4ToString(ipv4));
            // The socket belongs to m_thread: the abort runs there.
            QTcpSocket* socket = m_tcpSocket;
            // The captured pointer is only compared with m_tcpSocket. If the socket has been
            // replaced or deleted by the time this call runs, nothing is aborted.
            QMetaObject::invokeMethod(
                this,
                [this, socket] {
                    C_TMutexLocker lock(&m_tcpMutex);
                    if (m_tcpSocket == socket) m_tcpSocket->abort();
                },
                Qt::QueuedConnection);
        }
    }
    {
        C_TMutexLocker portLock(&m_portMutex);
        m_ipv4 = ipv4;
        m_ports = ports;
    }
    // Fills the name cache now, for SetStatus and the destructor, which read it without deriving
    // it.
    GetKindName();

    // The host is asked without m_portMutex held, so a slow answer does not block readers of the
    // address. The list then replaces the failures this connection had noted.
    const QList<quint16> failing = Host()->GetFailedPorts();
    {
        C_TMutexLocker portLock(&m_portMutex);
        m_failedPorts = failing;
    }

    // AddMessage counts into the probe under the send lock, from media senders too.
    I_TNetworkObserver* observer = Host()->GetObserver(kind);
    C_TMutexLocker sendLock(&m_sendMutex);
    m_rtt.reset();
    m_rtt = std::make_unique<C_TRtt>(this, observer, kProbeIntervalMs);
}

void C_TThreadedNetworkClientTCP::Start()
{
    TLOG1(QStringLiteral("C_TThreadedNetworkClientTCP::Start()"));
    if (m_thread.isRunning()) return;  // the sockets exist already
    // Set before the sockets exist, since the read slots ignore incoming data while it is false.
    m_started = true;
    Init();
}

// Runs on the caller's thread up to moveToThread. The sockets are children of this object, so they
// move with it; the connections and options must therefore be complete before the move.
void C_TThreadedNetworkClientTCP::Init()
{
    m_connectionThread.Detach();  // a new thread each start
    m_lastSend = Now();
    const qint32 kind = m_kind.load();

    if (IsMediaKind(kind)) {
        C_TMutexLocker udpLock(&m_udpMutex);
        m_udpSocket = new QUdpSocket(this);
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        // A proxy that cannot tunnel UDP is bypassed for this socket alone; the TCP socket still
        // follows the application proxy.
        if (!(proxy.capabilities() & QNetworkProxy::UdpTunnelingCapability))
            m_udpSocket->setProxy(QNetworkProxy::NoProxy);
        CountInstanceCreated(QStringLiteral("QUdpSocket"));
        m_udpSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Direct, so that the pointer is cleared while the socket is being destroyed. A queued
        // call would leave a dangling m_udpSocket until the event loop got to it.
        connect(m_udpSocket, &QObject::destroyed, this, &C_TThreadedNetworkClientTCP::UdpSocketDestroyed,
                Qt::DirectConnection);
        connect(m_udpSocket, &QUdpSocket::readyRead, this, &C_TThreadedNetworkClientTCP::readUdpData);
        // Connected for media kinds only: their incoming data, TCP as well as UDP, drives the
        // sequencer straight from the connection thread.
        connect(this, &C_TThreadedNetworkClientTCP::DataReaded, this, &C_TThreadedNetworkClientTCP::ProcessData);
        // Port 0 lets the system pick a free port. The descriptor is handed to senders only when
        // the bind succeeded.
        if (!m_udpSocket->bind(QHostAddress(QHostAddress::Any), 0))
            TLOG_WARNING(QStringLiteral("C_TThreadedNetworkClientTCP::Init() >  UDP SOCKET NOT CREATED"));
        else
            m_udpDescriptor = static_cast<int>(m_udpSocket->socketDescriptor());
    }

    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        m_tcpSocket = new QTcpSocket(this);
        CountInstanceCreated(QStringLiteral("C_TTcpSocket"));
        // File connections keep the socket's defaults, where small writes may be gathered into
        // fuller packets; the other kinds prefer short delay.
        if (kind != TChannel::kFile) {
            m_tcpSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_tcpSocket->setSocketOption(QAbstractSocket::TypeOfServiceOption, kTypeOfService);
        }
        m_tcpSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        m_tcpState = QAbstractSocket::UnconnectedState;
    }

    {
        // Bytes left from an earlier run would otherwise be read or sent as the start of the new
        // stream.
        C_TMutexLocker sendLock(&m_sendMutex);
        C_TMutexLocker tcpLock(&m_tcpMutex);
        C_TMutexLocker udpLock(&m_udpMutex);
        m_tcpReceiveBuffer.clear();
        m_udpReceiveBuffer.clear();
        m_sendBuffer.clear();
    }

    connect(m_tcpSocket, &QTcpSocket::connected, this, &C_TThreadedNetworkClientTCP::Connected);
    connect(m_tcpSocket, &QTcpSocket::disconnected, this, &C_TThreadedNetworkClientTCP::Disconnected);
    connect(m_tcpSocket, &QObject::destroyed, this, &C_TThreadedNetworkClientTCP::TcpSocketDestroyed,
            Qt::DirectConnection);
    connect(m_tcpSocket, &QTcpSocket::readyRead, this, &C_TThreadedNetworkClientTCP::readTcpData);
    connect(m_tcpSocket, &QAbstractSocket::errorOccurred, this, &C_TThreadedNetworkClientTCP::Error);
    // The GUI thread asks the socket's state through this copy, never the socket itself.
    connect(m_tcpSocket, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState state) { m_tcpState = state; });
    // Qt chooses the delivery when the signal is emitted: from another thread these calls are
    // queued to m_thread, from m_thread itself they run at once, inside the emit.
    connect(this, &C_TThreadedNetworkClientTCP::StatusChanged, this, &C_TThreadedNetworkClientTCP::DoActionOnStatus);
    connect(this, &C_TThreadedNetworkClientTCP::DataAdded, this, &C_TThreadedNetworkClientTCP::SendData);
    connect(this, &C_TThreadedNetworkClientTCP::Ended, this, &C_TThreadedNetworkClientTCP::Stop);

    // Zero keeps CheckIdle inactive until StartCheckingIdle sets a limit.
    m_idleLimit = 0;
    m_lastReceive = 0;
    m_lastSend = Now();
    m_idleTimer.setInterval(kIdleCheckPeriodMs);
    // The timer is not moved along with this object, so its ticks are queued to m_thread, where
    // CheckIdle expects to run.
    connect(&m_idleTimer, &QTimer::timeout, this, &C_TThreadedNetworkClientTCP::CheckIdle);
    m_idleTimer.start();

    // From here on the sockets belong to m_thread, and the caller reaches them only through
    // signals or queued calls. Qt lets an object be moved only from the thread it currently lives
    // in.
    moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
    TLOG1(QStringLiteral("C_TThreadedNetworkClientTCP m_thread start"));
}

// ---- status ------------------------------------------------------------------------------

qint32 C_TThreadedNetworkClientTCP::GetStatus()
{
    // Unplugged mode has no connected socket, so the stored status alone decides.
    if (Host()->IsUnpluggedMode()) return GetStatusValue();
    // The socket's state overrules the stored status: a status of kInTable over a closed socket
    // reads as disconnected. An attempt in progress reads as disconnected too, which is why
    // Connect polls GetStatusValue instead.
    if (m_tcpState.load() != QAbstractSocket::ConnectedState) return TConnectionStatus::kDisconnected;
    return GetStatusValue();
}

// Reaching kDisconnected counts as a failure of the port unless the connection was closing on
// request, logged or at a table. For example, kConnecting to kDisconnected marks the port, while
// kInTable to kDisconnected does not, as that port has proved to work. SetStatusValue changes the
// status without this effect.
void C_TThreadedNetworkClientTCP::SetStatus(qint32 status)
{
    const qint32 previous = GetStatusValue();
    if (status == TConnectionStatus::kDisconnected && previous != TConnectionStatus::kDisconnecting
        && previous != TConnectionStatus::kLogged && previous != TConnectionStatus::kInTable)
        SetPortError();
    SetStatusValue(status);
    TLOG1(QStringLiteral("C_TThreadedNetworkClientTCP::") + KindNameCache() + QStringLiteral(" SetStatus ")
          + StatusName(status));
}

// ---- connecting and ports ----------------------------------------------------------------

bool C_TThreadedNetworkClientTCP::Connect()
{
    // Each attempt starts without the error of the previous one; NotePortError sets it again.
    m_portError = false;
    I_TConnectionHost* host = Host();
    if (host->IsUnpluggedMode()) {
        SetStatus(TConnectionStatus::kConnected);
        SetUserID(1);
        return true;
    }

    // Stored before the signal, because StatusChanged carries no value and DoActionOnStatus reads
    // the current one.
    SetStatus(TConnectionStatus::kConnecting);
    emit StatusChanged();

    // The connection thread answers by changing the status; the caller's events keep
    // running meanwhile. The wait's limit is on the project clock, so tests move it.
    const qint64 start = C_TClock::MonotonicMs();
    QEventLoop loop;
    // Runs the caller's events for about 2 ms per call, so the status is polled without a busy
    // loop. Other handlers of the calling thread can therefore run in the middle of Connect.
    auto pump = [&loop] {
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    };
    while (GetStatusValue() == TConnectionStatus::kConnecting && C_TClock::MonotonicMs() < start + kConnectTimeoutMs)
        pump();

    // One reading decides: a connection that lands after it is aborted by the kDisconnected below.
    const qint32 status = GetStatusValue();
    const bool result = status == TConnectionStatus::kConnected;
    // The host hears of success and failure alike, with the port that DoActionOnStatus chose.
    host->SetServerStatus(GetAddressText(), result);

    if (status == TConnectionStatus::kConnecting) {
        TLOG_ERROR(Prefix() + QStringLiteral("::Connect() >  TIMEOUT for ") + GetAddressText());
        // Coming from kConnecting, this marks the port as failed, so the next attempt takes
        // another one if there is one. The signal below then aborts the socket on its own thread.
        SetStatus(TConnectionStatus::kDisconnected);
        emit StatusChanged();
        // Waits for that abort to take effect. A new Connect that found the socket still looking
        // up or connecting would be ignored by DoActionOnStatus.
        for (;;) {
            const int state = m_tcpState.load();
            if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState) break;
            pump();
        }
    }
    return result;
}

// Only asks for the close: the socket is shut by DoActionOnStatus. The exchange gives the
// sequencer pointer to one caller, so two threads closing at once do not both detach it.
bool C_TThreadedNetworkClientTCP::Disconnect()
{
    if (I_TSequencerClient* sequencer = m_sequencer.exchange(nullptr)) sequencer->Detach();
    SetStatus(TConnectionStatus::kDisconnecting);
    emit StatusChanged();
    return true;
}

// Picks the first configured port not known to have failed. With ports 1000, 2000, 3000 and 1000
// failed, it picks 2000 and returns true. With all three failed, it forgets the failures, starts
// again at 1000 and returns false. An empty list leaves m_port alone and returns false.
bool C_TThreadedNetworkClientTCP::ChooseAPort()
{
    bool reset = false;
    bool result = true;
    quint16 port = 0;
    {
        C_TMutexLocker lock(&m_portMutex);
        if (m_ports.isEmpty()) return false;
        // A single port is used whether it failed or not, as there is nothing to switch to.
        if (m_ports.size() == 1) {
            m_port = m_ports.first();
            return false;
        }
        QList<quint16> candidates;
        for (quint16 p : m_ports)
            if (!m_failedPorts.contains(p)) candidates.append(p);
        if (candidates.isEmpty()) {
            reset = true;
            m_failedPorts.clear();
            candidates = m_ports;
            result = false;
        }
        m_port = candidates.first();
        port = m_port;
    }
    // Called after the lock is released. Without it the host's list would bring the old failures
    // back at the next Configure.
    if (reset) Host()->ResetFailedPorts();
    TLOG1(QStringLiteral("<NETWORK> C_TThreadedNetworkClientTCP::ChooseAPort() ") + GetKindName()
          + QStringLiteral(" choose port ") + QString::number(port));
    return result;
}

// Notes the failure here, then tells the host. Error calls NotePortError itself so that it can
// delay the host's part until its locks are released.
void C_TThreadedNetworkClientTCP::SetPortError()
{
    if (const quint16 port = NotePortError()) Host()->AddFailedPort(port);
}

// Records the current port as failed and returns it for the caller to pass to the host; 0 means
// there is nothing to pass, because only one port is configured. A port already in the list is
// returned again but not logged again.
quint16 C_TThreadedNetworkClientTCP::NotePortError()
{
    m_portError = true;
    I_TConnectionHost* host = Host();
    QString address;
    quint16 port = 0;
    bool single = false;
    bool added = false;
    bool allFailed = false;
    {
        C_TMutexLocker lock(&m_portMutex);
        // Copied under one lock, so the host call and the log lines below work without it.
        address = AddressTextLocked();
        port = m_port;
        single = m_ports.size() == 1;
        if (!single) {
            if (!m_failedPorts.contains(port)) {
                m_failedPorts.append(port);
                added = true;
            }
            allFailed = m_failedPorts.size() >= m_ports.size();
        }
    }
    host->SetServerStatus(address, false);
    if (single) return 0;
    if (added)
        TLOG_ERROR(QStringLiteral("C_TThreadedNetworkClientTCP::SetPortError() port ") + QString::number(port)
                   + QStringLiteral(" failed."));
    if (allFailed) TLOG_ERROR(QStringLiteral("C_TThreadedNetworkClientTCP::SetPortError() All ports failed."));
    return port;
}

// ---- connection thread slots -------------------------------------------------------------

void C_TThreadedNetworkClientTCP::DoActionOnStatus()
{
    TASSERT_ON_THREAD(m_connectionThread);
    // The newest status decides, not the one at the time of the signal: if several signals were
    // queued, each acts on what is current now.
    const qint32 status = GetStatusValue();
    if (status == TConnectionStatus::kDisconnecting) {
        {
            C_TMutexLocker sendLock(&m_sendMutex);
            m_sendBuffer.clear();
            // Tells a SendData in progress that its bytes are gone, so that it does not remove
            // others in their place.
            ++m_sendGeneration;
        }
        {
            C_TMutexLocker tcpLock(&m_tcpMutex);
            // Unlike the abort used for kDisconnected, this lets the socket write out its buffered
            // data before it closes.
            if (m_tcpSocket) m_tcpSocket->disconnectFromHost();
        }
        {
            C_TMutexLocker udpLock(&m_udpMutex);
            // Comes before the socket is closed: the system may give a closed descriptor's number
            // to another socket, and a media sender must not write there.
            WithdrawUdpDescriptor();
            if (m_udpSocket) m_udpSocket->disconnectFromHost();
        }
        if (I_TSequencerClient* sequencer = m_sequencer.load()) {
            TLOG_ERROR(QStringLiteral("C_TThreadedNetworkClientTCP::DoActionOnStatus() disconnecting, sequencer not NULL, stop it"));
            sequencer->Detach();
        }
        return;
    }
    if (status == TConnectionStatus::kDisconnected) {
        {
            C_TMutexLocker tcpLock(&m_tcpMutex);
            if (m_tcpSocket) m_tcpSocket->abort();
        }
        C_TMutexLocker udpLock(&m_udpMutex);
        WithdrawUdpDescriptor();
        if (m_udpSocket) m_udpSocket->abort();
        return;
    }
    // The other statuses need no work on the sockets.
    if (status != TConnectionStatus::kConnecting) return;

    bool configured = false;
    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        C_TMutexLocker portLock(&m_portMutex);
        // The socket is null before Init and after Stop.
        configured = m_ipv4 != 0 && !m_ports.isEmpty() && m_tcpSocket;
    }
    if (!configured) {
        TLOG_ERROR(QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::Connect() not configured ")
                   + GetAddressText());
        // SetStatusValue rather than SetStatus, as a lack of configuration says nothing about a
        // port. Connect sees the change and returns false.
        SetStatusValue(TConnectionStatus::kDisconnected);
        return;
    }
    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        const QAbstractSocket::SocketState state = m_tcpSocket->state();
        const QString head = QStringLiteral("<NETWORK> ") + Prefix();
        if (state == QAbstractSocket::HostLookupState) {
            TLOG1(head + QStringLiteral("::Connect() > HostLookupState ") + GetAddressText());
            return;
        }
        if (state == QAbstractSocket::ConnectingState) {
            TLOG1(head + QStringLiteral("::Connect() > already connecting ") + GetAddressText());
            return;
        }
        if (state == QAbstractSocket::ConnectedState) {
            TLOG1(head + QStringLiteral("::Connect() > already connected ") + GetAddressText());
            // The socket will not emit connected again, so the waiting Connect must be answered
            // from here.
            SetStatus(TConnectionStatus::kConnected);
            return;
        }
    }
    // Whichever value is returned, m_port is set, since the port list was found not empty above.
    // It is called without the TCP lock because it may call the host.
    ChooseAPort();
    TLOG1(QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::Connect() >  Try to connect to ")
          + GetAddressText() + QStringLiteral("  with a timeout of ") + QString::number(kConnectTimeoutMs)
          + QStringLiteral(" ms"));
    C_TMutexLocker tcpLock(&m_tcpMutex);
    // Returns at once; the outcome arrives through Connected or Error. The socket is tested again
    // because the TCP lock was released in between.
    if (m_tcpSocket) m_tcpSocket->connectToHost(QHostAddress(GetIPv4()), GetPort(), QIODevice::ReadWrite);
}

void C_TThreadedNetworkClientTCP::Connected()
{
    TASSERT_ON_THREAD(m_connectionThread);
    TLOG1(QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::Connect() >  Connected to ") + GetAddressText());
    if (GetStatusValue() != TConnectionStatus::kConnecting) {
        // Connect gave up on this attempt already (its time-out marked the port failed):
        // a late connection must not leave a live socket behind a failed Connect.
        C_TMutexLocker tcpLock(&m_tcpMutex);
        if (m_tcpSocket) m_tcpSocket->abort();
        return;
    }
    // Stamped before the status: Connect returns on status 4, and the idle check's grace
    // must not count from an earlier connection.
    m_connectedAt = Now();
    // No StatusChanged is needed: Connect polls the value, and DoActionOnStatus has nothing to do
    // for it.
    SetStatus(TConnectionStatus::kConnected);
}

void C_TThreadedNetworkClientTCP::Disconnected()
{
    TASSERT_ON_THREAD(m_connectionThread);
    // Read before SetStatus overwrites it: the previous status tells a lost connection from one
    // that was closed on purpose.
    const qint32 previous = GetStatusValue();
    SetStatus(TConnectionStatus::kDisconnected);
    // A lost connection asks the host to end the session, on the GUI thread. A close that was
    // asked for, one already handled, and the contact connection do not.
    if (m_kind.load() != TChannel::kContact && previous != TConnectionStatus::kDisconnecting
        && previous != TConnectionStatus::kDisconnected)
        PostToGuiThread([] { Host()->RequestDisconnectionEnd(); });
}

void C_TThreadedNetworkClientTCP::Error(QAbstractSocket::SocketError code)
{
    TASSERT_ON_THREAD(m_connectionThread);
    // Errors during a requested close are expected and change nothing.
    if (GetStatusValue() == TConnectionStatus::kDisconnecting) return;

    // The host's failed-port list runs the helper program (seconds): it is told once the
    // socket locks, which the GUI thread takes too, are released.
    quint16 failedPort = 0;
    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        C_TMutexLocker udpLock(&m_udpMutex);
        if (!m_tcpSocket) return;

        // Only a refusal marks the port here; other errors, such as a remote close, do not speak
        // against it at this point.
        if (code == QAbstractSocket::ConnectionRefusedError) failedPort = NotePortError();
        const QString codeText = QString::number(static_cast<int>(code));
        const QString address = GetAddressText();
        const QString errorText = m_tcpSocket->errorString();
        TLOG_SIGNIFICANT(QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::Error(") + codeText
                         + QStringLiteral(") > ") + address + QLatin1Char(' ') + errorText);
        const QString value = GetKindName() + QStringLiteral("::Error(") + codeText + QStringLiteral(") > ") + address
                              + QLatin1Char(' ') + errorText + QLatin1Char(' ') + C_TMessageLogger::GetRttText(this)
                              + QStringLiteral(" Last packet send ") + DateTimeToLogString(m_lastSend.load(), true)
                              + QStringLiteral(" Last packet receive ")
                              + DateTimeToLogString(m_lastReceive.load(), true);
        // The text is complete and copied into the call, so nothing of this connection is touched
        // when it runs later on the GUI thread.
        PostToGuiThread([value] { Host()->LogInfo(QStringLiteral("CONNECTION_CLOSED"), value); });

        m_tcpSocket->abort();
        WithdrawUdpDescriptor();
        if (m_udpSocket) m_udpSocket->abort();
        if (m_tcpSocket) m_tcpSocket->disconnectFromHost();
        if (m_udpSocket) m_udpSocket->disconnectFromHost();
        if (I_TSequencerClient* sequencer = m_sequencer.load()) sequencer->Detach();
        // Set after the aborts, so a Disconnected slot that they trigger still sees the old
        // status. SetStatusValue avoids marking the port a second time.
        SetStatusValue(TConnectionStatus::kDisconnected);
    }
    // Zero when the error was no refusal or when only one port is configured.
    if (failedPort) Host()->AddFailedPort(failedPort);
}

void C_TThreadedNetworkClientTCP::TcpSocketDestroyed()
{
    C_TMutexLocker tcpLock(&m_tcpMutex);
    m_tcpSocket = nullptr;
    // No socket state has the value -1, so GetStatus reports disconnected from now on.
    m_tcpState = -1;
}

void C_TThreadedNetworkClientTCP::UdpSocketDestroyed()
{
    C_TMutexLocker udpLock(&m_udpMutex);
    WithdrawUdpDescriptor();
    m_udpSocket = nullptr;
}

// Runs on each timer tick and does two separate things: it reports whether the link is bad, and it
// closes the connection when the silence exceeds m_idleLimit.
void C_TThreadedNetworkClientTCP::CheckIdle()
{
    TASSERT_ON_THREAD(m_connectionThread);
    I_TConnectionHost* host = Host();
    const qint64 idleLimit = m_idleLimit.load();
    const qint64 lastReceive = m_lastReceive.load();
    const qint64 connectedAt = m_connectedAt.load();
    // Zero marks a value that was never set: checking not started, nothing received, or never
    // connected.
    if (idleLimit == 0 || lastReceive == 0 || connectedAt == 0) return;
    if (GetStatusValue() != TConnectionStatus::kInTable) return;
    if (host->IsUnpluggedMode()) return;
    const qint64 now = Now();
    if (now - connectedAt < kIdleGraceAfterConnectMs) return;

    const qint32 kind = m_kind.load();
    // With 12000 ms of silence the link is bad even at a round trip of 40 ms; with 2000 ms of
    // silence and a round trip of 1600 ms it is bad as well.
    const bool bad = now - lastReceive > kBadLinkSilenceMs || host->GetObserverRtt(kind) > kBadLinkRttMs;
    // Posted on every check, with 0 for a good link too, so that the script side learns of a
    // recovery.
    host->PostScriptEvent(TScriptEvent::SetNetworkPbMessage, bad ? 1 : 0, kind);

    if (now - lastReceive <= idleLimit) return;
    // Only someone in a meeting who is not already leaving gets the network check and the end of
    // the session; otherwise the connection just closes.
    if (!host->IsLeavingTable() && host->IsInAMeeting()) {
        TLOG1(QStringLiteral("<NETWORK> ") + Prefix()
              + QStringLiteral("::CheckIdle() detect a to long inanctivity > close socket"));
        PostToGuiThread([] { Host()->ReCheckNetwork(); });
        PostToGuiThread([] { Host()->RequestDisconnectionEnd(); });
    }
    // Emitted on the connection thread, so DoActionOnStatus closes the sockets before this call
    // returns.
    Disconnect();
}

// The receive stamp is renewed so that silence is counted from now. With an old stamp the next
// check could close the connection at once. A limit of 0 turns the checks off.
void C_TThreadedNetworkClientTCP::StartCheckingIdle(qint32 ms)
{
    TLOG1(Prefix() + QStringLiteral("::StartCheckingIdle()"));
    m_idleLimit = ms;
    m_lastReceive = Now();
}

// The connection thread's last slot, triggered by Ended. The order matters: cut the signals, abort
// the sockets, then quit the thread and schedule the deletions.
void C_TThreadedNetworkClientTCP::Stop()
{
    TASSERT_ON_THREAD(m_connectionThread);
    TLOG1(QStringLiteral("C_TThreadedNetworkClientTCP::Stop()"));
    m_started = false;

    // Without these disconnects the aborts below would run Disconnected or Error, and a normal end
    // could be reported as a lost connection.
    disconnect();
    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        if (m_tcpSocket) m_tcpSocket->disconnect();
    }
    {
        C_TMutexLocker udpLock(&m_udpMutex);
        if (m_udpSocket) m_udpSocket->disconnect();
    }
    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        if (m_tcpSocket) m_tcpSocket->abort();
        m_tcpState = -1;
    }
    {
        C_TMutexLocker udpLock(&m_udpMutex);
        WithdrawUdpDescriptor();
        if (m_udpSocket) m_udpSocket->abort();
    }

    // Only asks the event loop to finish; the rest of this method still runs.
    m_thread.quit();
    TLOG1(QStringLiteral("C_TThreadedNetworkClientTCP m_thread quit"));

    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        if (m_tcpSocket) {
            // Qt carries out pending deferred deletions when the thread finishes. The destroyed
            // connection was cut above, so the pointer has to be cleared by hand here.
            m_tcpSocket->deleteLater();
            CountInstanceDeleted(QStringLiteral("C_TTcpSocket"));
            m_tcpSocket = nullptr;
        }
    }
    {
        C_TMutexLocker udpLock(&m_udpMutex);
        if (m_udpSocket) {
            m_udpSocket->deleteLater();
            CountInstanceDeleted(QStringLiteral("QUdpSocket"));
            m_udpSocket = nullptr;
        }
    }
    // The timer lives in the owner's thread; the destructor has stopped it already.
    if (m_idleTimer.thread() == QThread::currentThread()) m_idleTimer.stop();
}

void C_TThreadedNetworkClientTCP::ProcessData()
{
    TASSERT_ON_THREAD(m_connectionThread);
    if (I_TSequencerClient* sequencer = m_sequencer.load()) sequencer->UpdateFrame(true);
}

// ---- sending -----------------------------------------------------------------------------

bool C_TThreadedNetworkClientTCP::AddMessage(S_TMessage* message)
{
    if (!message) {
        TLOG_ERROR(Prefix() + QStringLiteral("::AddMessage() > ") + GetAddressText() + QStringLiteral("user ID=0x")
                   + UserIdHex() + QStringLiteral(" data null"));
        return false;
    }
    // Writes into the caller's message; a sender that is already set is kept.
    if (message->m_senderId == 0) message->m_senderId = GetUserID();
    {
        // Encrypted under the send lock, which a key change takes too. Counted under it as
        // well: media senders add from their own threads.
        C_TMutexLocker sendLock(&m_sendMutex);
        message->m_cipher = &m_cipher;
        const QByteArray frame = S_TMessage::ToByte(message);
        if (frame.isEmpty()) return false;  // the codec logged why
        m_sendBuffer.append(frame);
        // Pending makes WaitForSend wait; complete stays false until SendData has handed
        // everything to the socket.
        m_sendPending = true;
        m_sendComplete = false;
        if (m_rtt) m_rtt->CountSent(Host()->GetStreamWireSize(static_cast<quint32>(frame.size())));
    }
    C_TMessageLogger::LogMessage(this, GetKindName(), message, false);
    // True means queued only: the bytes leave after a SendAll. The message has been serialised by
    // now, so the caller may destroy it.
    return true;
}

// Queues the bytes as they are: they are not encrypted here and do not count in the probe, unlike
// those of AddMessage.
bool C_TThreadedNetworkClientTCP::AddData(const QByteArray& bytes)
{
    C_TMutexLocker sendLock(&m_sendMutex);
    m_sendBuffer.append(bytes);
    m_sendPending = true;
    m_sendComplete = false;
    return true;
}

int C_TThreadedNetworkClientTCP::GetSendBufferSize()
{
    C_TMutexLocker sendLock(&m_sendMutex);
    return m_sendBuffer.size();
}

// The new generation keeps a write in progress from removing bytes that are added after this
// clear.
void C_TThreadedNetworkClientTCP::ClearSendBuffer()
{
    C_TMutexLocker sendLock(&m_sendMutex);
    m_sendBuffer.clear();
    ++m_sendGeneration;
}

// Triggers the write and returns without waiting for it. True means that the buffer was empty, was
// discarded in unplugged mode, or that the write was requested; WaitForSend waits for its end.
bool C_TThreadedNetworkClientTCP::SendAll()
{
    {
        C_TMutexLocker sendLock(&m_sendMutex);
        if (m_sendBuffer.isEmpty()) return true;
    }
    I_TConnectionHost* host = Host();
    if (host->IsUnpluggedMode()) {
        C_TMutexLocker sendLock(&m_sendMutex);
        m_sendBuffer.clear();
        ++m_sendGeneration;
        return true;
    }
    if (CanSend(GetStatus())) {
        emit DataAdded();
        return true;
    }
    if (!host->IsLeavingTable()) {
        TLOG1(QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::SendAll() > ") + GetAddressText()
              + QStringLiteral("user ID=0x") + UserIdHex() + QStringLiteral(" bad status to send data"));
    }
    // The contact connection is no table's: its refusals never ask to end one.
    if (!host->IsLeavingTable() && m_kind.load() != TChannel::kContact) {
        const qint64 now = C_TClock::MonotonicMs();
        // With a first refusal at 10000 ms, one at 14000 does nothing and one at 15001 asks the
        // host to end the session. m_badStatusReported keeps later refusals from asking again.
        if (!m_badStatusStarted) {
            m_badStatusStarted = true;
            m_badStatusSince = now;
        } else if (now - m_badStatusSince > kBadStatusEndMs && !m_badStatusReported) {
            host->RequestDisconnectionEnd();
            m_badStatusReported = true;
        }
    }
    // Nothing will be written, so a following WaitForSend must not sleep; it logs the failure
    // instead. The bytes stay in the buffer.
    m_sendPending = false;
    m_sendComplete = false;
    return false;
}

void C_TThreadedNetworkClientTCP::SendData()
{
    TASSERT_ON_THREAD(m_connectionThread);
    quint64 generation = 0;
    {
        C_TMutexLocker sendLock(&m_sendMutex);
        // Several DataAdded signals can be queued for the same bytes: the first call writes them
        // all, and the later ones end here.
        if (m_sendBuffer.isEmpty()) {
            m_sendComplete = true;
            m_sendPending = false;
            m_sendDone.notify_all();
            return;
        }
        // The bytes are kept, but the waiter is woken because this attempt is over.
        if (!CanSend(GetStatusValue())) {
            m_sendPending = false;
            m_sendDone.notify_all();
            return;
        }
    }

    const qint32 kind = m_kind.load();
    qint64 n = 0;
    qint64 written = 0;
    {
        C_TMutexLocker sendLock(&m_sendMutex);
        C_TMutexLocker tcpLock(&m_tcpMutex);
        n = m_sendBuffer.size();
        // Taken together with the size and the write, so a clear at any later moment can be
        // recognised.
        generation = m_sendGeneration;
        written = m_tcpSocket ? m_tcpSocket->write(m_sendBuffer) : 0;
        // The socket has its own copy of the bytes, so other threads can queue messages while the
        // flush below runs.
        sendLock.unlock();
        // Hands media data to the system now instead of when the event loop next gets to it.
        if (IsMediaKind(kind) && m_tcpSocket) m_tcpSocket->flush();
    }

    TLOG3(Prefix() + QStringLiteral("::SendAll() > ") + GetAddressText() + QStringLiteral("server ")
          + QString::number(kind) + QStringLiteral(" : ") + QString::number(written) + QStringLiteral(" bytes sent"));
    m_lastSend = Now();

    if (written == n) {
        m_sendComplete = CanSend(GetStatusValue());
    } else {
        {
            C_TMutexLocker tcpLock(&m_tcpMutex);
            const QString sizes = QStringLiteral(" try to write size=") + QString::number(n)
                                  + QStringLiteral(" and wrote size=") + QString::number(written);
            const QString head = QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::SendAll() > ") + GetAddressText();
            if (m_tcpSocket && m_tcpSocket->state() == QAbstractSocket::ConnectedState)
                TLOG_ERROR(head + QStringLiteral("user ID=0x") + UserIdHex() + sizes);
            else
                TLOG1(head + QStringLiteral("write on closed socket, user ID=0x") + UserIdHex() + sizes);
        }
        // A negative result is a write error: the connection is given up and the buffer is left
        // untouched.
        if (written < 0) {
            TLOG_ERROR(QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::SendAll() > ") + GetAddressText()
                       + QStringLiteral("write -1"));
            SetStatus(TConnectionStatus::kDisconnected);
            C_TMutexLocker sendLock(&m_sendMutex);
            m_sendPending = false;
            m_sendDone.notify_all();
            return;
        }
        m_sendComplete = false;
    }

    // If 500 bytes were written while another thread added 200, removing the first 500 leaves
    // those 200. Had the buffer been cleared before the 200 came, the generation differs and
    // nothing is removed.
    C_TMutexLocker sendLock(&m_sendMutex);
    // Bytes added meanwhile stay behind the unwritten tail; a clear meanwhile took ours.
    if (written > 0 && generation == m_sendGeneration) m_sendBuffer.remove(0, static_cast<int>(written));
    m_sendPending = false;
    m_sendDone.notify_all();
}

// Must not be called on the connection thread, since SendData needs that thread to finish the
// write. The result is true even after a failure or a time-out; only m_sendComplete and the log
// tell them apart.
bool C_TThreadedNetworkClientTCP::WaitForSend()
{
    if (Host()->IsUnpluggedMode()) return true;
    {
        // Sleeps without processing events; the connection thread wakes it at the end of
        // each write attempt. The limit holds on the project clock too, so a test clock that
        // moves past it ends the wait without the real 1200 ms.
        const qint64 deadline = C_TClock::MonotonicMs() + qint64(kWaitForSendRounds) * kWaitForSendStepMs;
        C_TMutexLocker sendLock(&m_sendMutex);
        // Pending is tested before each sleep, so a write that finished earlier costs no wait. A
        // wake-up with the send still pending uses up one round.
        for (int i = 0; i < kWaitForSendRounds && m_sendPending.load() && C_TClock::MonotonicMs() < deadline; ++i)
            m_sendMutex.Wait(m_sendDone, kWaitForSendStepMs);
    }
    if (!m_sendComplete.load()) TLOG_ERROR(Prefix() + QStringLiteral("::WaitForSend() send failed"));
    return true;
}

// ---- receiving ---------------------------------------------------------------------------

void C_TThreadedNetworkClientTCP::readTcpData()
{
    TASSERT_ON_THREAD(m_connectionThread);
    if (!m_started.load()) return;
    {
        C_TMutexLocker tcpLock(&m_tcpMutex);
        // TCP is a stream: the buffer may end in the middle of a message, and the rest is appended
        // by a later call.
        if (m_tcpSocket) m_tcpReceiveBuffer.append(m_tcpSocket->readAll());
        m_lastReceive = Now();
    }
    const qint32 status = GetStatusValue();
    // Data that arrives during or after the close is stored but no longer announced.
    if (status != TConnectionStatus::kDisconnecting && status != TConnectionStatus::kDisconnected) emit DataReaded();
}

void C_TThreadedNetworkClientTCP::readUdpData()
{
    TASSERT_ON_THREAD(m_connectionThread);
    if (!m_started.load()) return;
    {
        C_TMutexLocker udpLock(&m_udpMutex);
        // One readyRead can stand for several datagrams, so all that are waiting are taken now.
        while (m_udpSocket && m_udpSocket->hasPendingDatagrams()) {
            const qint64 size = m_udpSocket->pendingDatagramSize();
            QByteArray datagram(static_cast<int>(qMax<qint64>(0, size)), Qt::Uninitialized);
            const qint64 read = m_udpSocket->readDatagram(datagram.data(), datagram.size());
            // An empty or unreadable datagram is skipped; the loop goes on with the next one.
            if (read <= 0) continue;
            datagram.truncate(static_cast<int>(read));
            // Nobody reading (no client, or one that stalls): the oldest go first.
            if (m_udpReceiveBuffer.size() >= kMaxPendingDatagrams) {
                m_udpReceiveBuffer.removeFirst();
                // The exchange makes this warning appear once per overflow, until ReadUdpData
                // takes a datagram again.
                if (!m_udpOverflowReported.exchange(true))
                    TLOG_WARNING(Prefix() + QStringLiteral("::readUdpData() > too many datagrams waiting, oldest dropped"));
            }
            // Each datagram stays an entry of its own, so its boundaries survive, unlike those of
            // TCP data.
            m_udpReceiveBuffer.append(datagram);
        }
        m_lastReceive = Now();
    }
    const qint32 status = GetStatusValue();
    if (status != TConnectionStatus::kDisconnecting && status != TConnectionStatus::kDisconnected) emit DataReaded();
}

// Does not wait for the lock: false means either no data or a buffer in use, and the caller tries
// again later without losing anything. The bytes are appended to what out already holds.
bool C_TThreadedNetworkClientTCP::ReadTcpData(QByteArray& out)
{
    if (!m_tcpMutex.tryLock()) return false;
    if (m_tcpReceiveBuffer.isEmpty()) {
        m_tcpMutex.unlock();
        return false;
    }
    out.append(m_tcpReceiveBuffer);
    m_tcpReceiveBuffer.clear();
    m_tcpMutex.unlock();
    return true;
}

// Gives one datagram per call, the oldest first, so a reader calls it until it returns false.
bool C_TThreadedNetworkClientTCP::ReadUdpData(QByteArray& out)
{
    if (!m_udpMutex.tryLock()) return false;
    if (m_udpReceiveBuffer.isEmpty()) {
        m_udpMutex.unlock();
        return false;
    }
    out.append(m_udpReceiveBuffer.takeFirst());
    // Someone reads again, so a new overflow deserves a new warning.
    m_udpOverflowReported = false;
    m_udpMutex.unlock();
    return true;
}

int C_TThreadedNetworkClientTCP::GetPendingDatagramCount()
{
    C_TMutexLocker udpLock(&m_udpMutex);
    return m_udpReceiveBuffer.size();
}

// Each call needs its UnlockUdpDescriptor, even when the result is -1 for no socket. While the
// lock is held the descriptor cannot be withdrawn, so a send through it cannot hit a closed
// socket.
int C_TThreadedNetworkClientTCP::LockUdpDescriptor()
{
    m_udpDescriptorMutex.lock();
    return m_udpDescriptor.load();
}

void C_TThreadedNetworkClientTCP::UnlockUdpDescriptor()
{
    m_udpDescriptorMutex.unlock();
}

// Once this returns, no sender still uses the old descriptor, and the socket may be closed. A
// thread that holds the descriptor through LockUdpDescriptor must release it first.
void C_TThreadedNetworkClientTCP::WithdrawUdpDescriptor()
{
    C_TMutexLocker lock(&m_udpDescriptorMutex);
    m_udpDescriptor = -1;
}

QUdpSocket* C_TThreadedNetworkClientTCP::GetUdpSocket() const
{
    return m_udpSocket;
}

// ---- session operations ------------------------------------------------------------------

void C_TThreadedNetworkClientTCP::SetCryptKey(const QByteArray& hexKey)
{
    TASSERT_GUI_THREAD();
    const QString text = QString::fromUtf8(hexKey);
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]*$"));
    const bool hex = hexDigits.match(text).hasMatch();
    // A key that is not hexadecimal must not leave the frames in the clear: the context gets
    // a key whose bytes never match its length, so every AES step fails and the codec drops
    // the frame.
    if (!hex)
        TLOG_ERROR(QStringLiteral("C_TThreadedNetworkClientTCP::SetCryptKey() > session key of ")
                   + QString::number(text.size()) + QStringLiteral(" characters is not hexadecimal"));
    // Frames already queued keep the key they were built with; the new one applies from the next
    // AddMessage on.
    C_TMutexLocker sendLock(&m_sendMutex);
    // The replacement's length is odd and at least 3: 32 characters give 32 | 1 = 33 digits, and a
    // single one gives 3.
    m_cipher.SetKey(hex ? text : QString(qMax(3, text.size() | 1), QLatin1Char('0')));
}

bool C_TThreadedNetworkClientTCP::LogToSession(const QString& token, const QString& authorization)
{
    // Kept for ConnectAndLogToSession, which logs in again with the same values.
    SetTokenBO(token);
    SetAuthorization(authorization);
    I_TConnectionHost* host = Host();
    const QString head = QStringLiteral("<NETWORK> ") + Prefix() + QStringLiteral("::LogToSession() > ");

    const qint32 status = GetStatus();
    // At a table no new login is needed: just the new token is queued, and the caller still has to
    // send it.
    if (status == TConnectionStatus::kInTable) {
        S_TSessionUpdateFromToken update;
        update.client_token = token;
        TLOG1(head + GetAddressText() + QStringLiteral(" Send ") + update.ToString());
        return AddMessage(&update);
    }
    if (status != TConnectionStatus::kConnected) {
        TLOG_ERROR(head + GetAddressText() + QStringLiteral(" network not in connected state"));
        // GetStatus may report disconnected because of the socket alone; this brings the stored
        // status in line with it.
        SetStatus(TConnectionStatus::kDisconnected);
        return false;
    }
    if (host->IsUnpluggedMode()) {
        // Without a network only the logical connection opens the local table; the other kinds
        // succeed without doing anything.
        if (m_kind.load() != TChannel::kLogical) return true;
        return host->OpenLocalTable();
    }

    // Set before the request leaves, so the answer cannot meet a connection that is still in
    // kConnected.
    SetStatus(TConnectionStatus::kLogging);
    S_TServerAskConnect ask;
    ask.m_tokenBO = token;
    ask.m_authorization = authorization;
    // The option locks the room, so it is inverted: 0 means open.
    ask.m_roomOpen = host->GetConfOption(TConfOption::LOCK_ROOM) == 0;
    ask.m_roomPwdLock = host->GetConfOption(TConfOption::LOCK_ROOM_PWD) != 0;
    ask.m_roomPassword = host->GetConfString(QStringLiteral("RoomPswd")).toUtf8();
    TLOG_SIGNIFICANT(QStringLiteral("Loging to ") + GetKindName());
    TLOG1(head + GetAddressText() + QStringLiteral(" Send ") + ask.ToString());
    AddMessage(&ask);
    SendAll();
    // Covers the sending only; whether the server accepts the login is not known yet.
    return WaitForSend();
}

// Needs a connected or seated status: a login still in progress is refused with false. The request
// is only queued, so it leaves with the next SendAll.
bool C_TThreadedNetworkClientTCP::DisconnectFromSession()
{
    const qint32 status = GetStatus();
    if (status != TConnectionStatus::kConnected && status != TConnectionStatus::kInTable) {
        TLOG1(QStringLiteral("<NETWORK> C_TProcotolServerManager::AskSessionDisconnect() > ") + GetAddressText()
              + QStringLiteral(" network not connected"));
        return false;
    }
    S_TSessionAskDisconnect ask;
    ask.session_id = GetSessionID();
    ask.m_info = 0;
    TLOG1(QStringLiteral("C_TProcotolServerManager-") + KindNameCache() + QStringLiteral("::DisconnectFromSession() > ")
          + GetAddressText() + QStringLiteral("Send ") + ask.ToString());
    return AddMessage(&ask);
}

// Blocks the caller through Connect while its events keep running. The token and authorization
// must have been set before, by their setters or an earlier LogToSession.
bool C_TThreadedNetworkClientTCP::ConnectAndLogToSession()
{
    if (!Connect()) return false;
    return LogToSession(GetTokenBO(), GetAuthorization());
}
