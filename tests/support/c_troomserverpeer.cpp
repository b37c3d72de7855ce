/*
 * Runs a room-server peer as a separate process and controls it from a test. Start launches the
 * peer and learns its ports from its first output line, while Attach takes the ports of a peer
 * that already runs; both end by opening the control connection. From then on each request passes
 * through Command, which writes one JSON line and blocks until one line comes back, so replies are
 * matched to requests by order alone. The reading methods fetch the peer's records afresh and
 * filter them here, and the WaitFor methods repeat such a fetch until enough is found or the time
 * is up.
 */
#include "c_troomserverpeer.h"

#include "testsupport.h"
#include "tpeerprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

C_TRoomServerPeer::~C_TRoomServerPeer()
{
    // Stop also suits a peer that was not started or has already been stopped: it then only resets
    // the socket.
    Stop();
}

// Blocks until the peer has printed its ports and the control connection stands. On false, m_error
// says which stage failed.
bool C_TRoomServerPeer::Start(const QStringList& arguments)
{
    QStringList args{QStringLiteral("--frame-ms"), QStringLiteral("0"), QStringLiteral("--rtt-ms"),
                     QStringLiteral("0")};
    args << arguments;
    // The process id in the record's name keeps test programs that run side by side from sharing
    // one file: process 4711 writes roomserver-record-4711.jsonl. Without a home directory no
    // record is asked for.
    const QString home = TestSupport::HomeDir();
    if (!home.isEmpty())
        args << QStringLiteral("--record") << home + QStringLiteral("/roomserver-record-")
                                                  + QString::number(QCoreApplication::applicationPid())
                                                  + QStringLiteral(".jsonl");

    QString startError;
    if (!TPeerProcess::StartPeer(m_process, QStringLiteral("roomserver"), args, kTimeoutMs, startError)) {
        m_error = QStringLiteral("the peer did not start: ") + startError;
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Waits for a whole line, since half a JSON object could not be parsed. The wait is cut into
    // slices of 100 ms so that a peer that exits early is noticed at once and not after the full
    // timeout.
    while (!m_process.canReadLine()) {
        if (timer.elapsed() > kTimeoutMs || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("no start line from the peer");
            return false;
        }
        m_process.waitForReadyRead(100);
    }
    // Output that is not JSON parses to an empty object, which leaves the control port at 0 and
    // the ports empty; the check below then reports it.
    const QJsonObject info = QJsonDocument::fromJson(m_process.readLine()).object();
    m_ports = info.value(QStringLiteral("ports")).toObject();
    m_controlPort = static_cast<quint16>(info.value(QStringLiteral("control")).toInt());
    if (m_controlPort == 0 || m_ports.isEmpty()) {
        m_error = QStringLiteral("the peer's start line holds no ports");
        return false;
    }
    return ConnectControl();
}

// The last step of both Start and Attach; m_controlPort must be set before it.
bool C_TRoomServerPeer::ConnectControl()
{
    // The control connection uses the loopback address, so the peer has to run on the same
    // machine.
    m_control.connectToHost(QStringLiteral("127.0.0.1"), m_controlPort);
    if (!m_control.waitForConnected(kTimeoutMs)) {
        m_error = QStringLiteral("no control connection: ") + m_control.errorString();
        return false;
    }
    return true;
}

// Uses a peer that something else started. m_process stays unstarted, so a later Stop drops the
// connection and leaves that peer running.
bool C_TRoomServerPeer::Attach(quint16 controlPort, const QHash<int, quint16>& ports)
{
    // Rebuilds the shape of the start line, where the key is the channel number as text and the
    // value an array: channel 3 with port 5000 becomes "3": [5000]. Ports and Port then work the
    // same after Attach as after Start, with one port for each channel.
    m_ports = QJsonObject();
    for (auto it = ports.cbegin(); it != ports.cend(); ++it)
        m_ports.insert(QString::number(it.key()), QJsonArray{int(it.value())});
    m_controlPort = controlPort;
    if (m_controlPort == 0 || m_ports.isEmpty()) {
        m_error = QStringLiteral("the peer to attach lacks its ports");
        return false;
    }
    return ConnectControl();
}

void C_TRoomServerPeer::Stop()
{
    // abort closes the socket at once and discards unsent data, so a command still in the buffer
    // is lost.
    m_control.abort();
    if (m_process.state() == QProcess::NotRunning) return;
    // The peer ends when its input closes; it is killed if it does not.
    m_process.closeWriteChannel();
    TPeerProcess::Finish(m_process);
}

// A channel the peer did not list gives an empty list.
QList<quint16> C_TRoomServerPeer::Ports(int channel) const
{
    QList<quint16> out;
    for (const QJsonValue& v : m_ports.value(QString::number(channel)).toArray())
        out << static_cast<quint16>(v.toInt());
    return out;
}

quint16 C_TRoomServerPeer::Port(int channel, int index) const
{
    const QList<quint16> ports = Ports(channel);
    // An index outside the list gives 0 and not a failure: with the single port 5000, index 0
    // gives 5000 and index 1 gives 0.
    return index >= 0 && index < ports.size() ? ports[index] : 0;
}

// One exchange with the peer. It blocks the calling thread for up to about kTimeoutMs, and that
// thread's event loop does not run meanwhile.
QJsonObject C_TRoomServerPeer::Command(const QJsonObject& command)
{
    // Local failures take the shape of a refusal from the peer, with ok false and an error text,
    // so callers need to test only ok.
    if (m_control.state() != QAbstractSocket::ConnectedState)
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("not started")}};
    // The compact form holds no line breaks, so the newline added here marks the end of the
    // command.
    m_control.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_control.flush();
    QElapsedTimer timer;
    timer.start();
    while (!m_control.canReadLine()) {
        // A lost connection ends the wait early, but only while no complete line is buffered: a
        // reply that arrived just before the close is still read.
        if (timer.elapsed() > kTimeoutMs || m_control.state() != QAbstractSocket::ConnectedState)
            return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no reply")}};
        m_control.waitForReadyRead(100);
    }
    // A reply that is not a JSON object becomes an empty one, in which ok reads as false.
    return QJsonDocument::fromJson(m_control.readLine()).object();
}

QJsonObject C_TRoomServerPeer::Command(const QString& name, QJsonObject arguments)
{
    // The arguments are a copy, so the caller's object stays unchanged. An entry already named cmd
    // would be replaced by the name.
    arguments.insert(QStringLiteral("cmd"), name);
    return Command(arguments);
}

// For commands where only success matters. The error text of the reply is dropped and m_error is
// not touched.
bool C_TRoomServerPeer::Ok(const QString& name, QJsonObject arguments)
{
    return Command(name, std::move(arguments)).value(QStringLiteral("ok")).toBool();
}

// Fetches the peer's whole record list on each call. A failed command also gives an empty list, so
// emptiness alone does not prove that nothing was recorded.
QList<QJsonObject> C_TRoomServerPeer::Records()
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : Command(QStringLiteral("records")).value(QStringLiteral("records")).toArray())
        out << v.toObject();
    return out;
}

// A negative type or channel means no filter: type 200 with channel -1 gives the frames of type
// 200 on every channel.
QList<QJsonObject> C_TRoomServerPeer::Frames(int type, int channel)
{
    QList<QJsonObject> out;
    for (const QJsonObject& r : Records()) {
        if (r.value(QStringLiteral("event")).toString() != QLatin1String("frame")) continue;
        if (type >= 0 && r.value(QStringLiteral("type")).toInt() != type) continue;
        if (channel >= 0 && r.value(QStringLiteral("channel")).toInt() != channel) continue;
        out << r;
    }
    return out;
}

// Returns the last fetch even when the time ran out, so the caller must check the size. The list
// may also hold more than count frames.
QList<QJsonObject> C_TRoomServerPeer::WaitForFrames(int count, int type, int channel)
{
    QList<QJsonObject> found;
    WaitUntil([&] {
        found = Frames(type, channel);
        return found.size() >= count;
    });
    return found;
}

// Counts every matching record in the list, including those from before the call. To wait for a
// second connection event after a first one, pass a count of 2, not 1.
bool C_TRoomServerPeer::WaitForEvent(const QString& event, int channel, int count)
{
    return WaitUntil([&] {
        int n = 0;
        for (const QJsonObject& r : Records())
            if (r.value(QStringLiteral("event")).toString() == event
                && (channel < 0 || r.value(QStringLiteral("channel")).toInt() == channel))
                ++n;
        return n >= count;
    });
}

qint64 C_TRoomServerPeer::FrameNumber()
{
    const QJsonValue session = Command(QStringLiteral("session")).value(QStringLiteral("session"));
    // No session, or a failed command, gives -1, as does a session without a frame number; 0
    // remains a real frame number.
    if (!session.isObject()) return -1;
    return static_cast<qint64>(session.toObject().value(QStringLiteral("frame")).toDouble(-1));
}

namespace {
// 64-bit ids travel as decimal text because a JSON number read as a double is exact only up to
// 2^53. The text "6699" gives 0x1a2b; a value that is not text, or text that is not a number,
// gives 0.
quint64 PeerU64(const QJsonValue& value)
{
    return value.toString().toULongLong();
}
}  // namespace

// A failed command returns the table with m_ok unset, which sets it apart from a table that is
// really empty.
C_TRoomServerPeer::S_TTable C_TRoomServerPeer::Table()
{
    S_TTable table;
    const QJsonObject reply = Command(QStringLiteral("table"));
    if (!reply.value(QStringLiteral("ok")).toBool()) return table;
    table.m_ok = true;
    const QJsonValue frame = reply.value(QStringLiteral("frame"));
    // A null or missing frame becomes -1.
    table.m_frame = frame.isNull() ? -1 : static_cast<qint64>(frame.toDouble(-1));
    // The raw bytes come as hex text, two digits to a byte: "0a1b" gives the bytes 0x0a and 0x1b.
    table.m_items = QByteArray::fromHex(reply.value(QStringLiteral("items")).toString().toLatin1());
    table.m_resources = QByteArray::fromHex(reply.value(QStringLiteral("resources")).toString().toLatin1());
    for (const QJsonValue& v : reply.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject e = v.toObject();
        S_TTableEntry entry;
        // Read as a double because toInt gives 0 for a number above the signed 32-bit range: an id
        // of 3000000000 would be lost.
        entry.m_id = static_cast<quint32>(e.value(QStringLiteral("id")).toDouble());
        entry.m_owner = PeerU64(e.value(QStringLiteral("owner")));
        for (const QJsonValue& locker : e.value(QStringLiteral("lockers")).toArray()) entry.m_lockers << PeerU64(locker);
        // An entry without member_of gets 0.
        entry.m_memberOf = static_cast<quint32>(e.value(QStringLiteral("member_of")).toDouble(0));
        table.m_entries << entry;
    }
    return table;
}

QList<QJsonObject> C_TRoomServerPeer::Dropped()
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : Command(QStringLiteral("dropped")).value(QStringLiteral("dropped")).toArray())
        out << v.toObject();
    return out;
}

bool C_TRoomServerPeer::SetRefuseAcquire(bool on)
{
    return Ok(QStringLiteral("set"), {{QStringLiteral("refuse_acquire"), on}});
}

bool C_TRoomServerPeer::SetDropType(int type)
{
    // A negative type is sent as JSON null and not as a number: 200 goes out as 200, -1 as null.
    return Ok(QStringLiteral("set"), {{QStringLiteral("drop_type"), type < 0 ? QJsonValue() : QJsonValue(type)}});
}

bool C_TRoomServerPeer::SetDispatchEcho(bool on)
{
    return Ok(QStringLiteral("set"), {{QStringLiteral("dispatch_echo"), on}});
}

namespace {
// Udp leaves the switch to the return below it, so every path returns a text, even for a value
// outside the enumeration. With no default label, compilers can warn when a new mode is not
// handled here.
QString KeepAliveMode(C_TRoomServerPeer::E_TKeepAlive mode)
{
    switch (mode) {
    case C_TRoomServerPeer::E_TKeepAlive::Ignore: return QStringLiteral("ignore");
    case C_TRoomServerPeer::E_TKeepAlive::Tcp: return QStringLiteral("tcp");
    case C_TRoomServerPeer::E_TKeepAlive::Udp: break;
    }
    return QStringLiteral("udp");
}

// The part shared by the media and inject commands: the user they are aimed at, with the id as
// text, and the channel.
QJsonObject UserTarget(quint64 user, int channel)
{
    return QJsonObject{{QStringLiteral("user"), C_TRoomServerPeer::U64(user)}, {QStringLiteral("channel"), channel}};
}
}  // namespace

// Sends the whole table in one command, keyed by token, so of two users with the same token the
// later one in the list replaces the earlier.
bool C_TRoomServerPeer::SetUsers(const QList<S_TPeerUser>& users)
{
    QJsonObject table;
    for (const S_TPeerUser& u : users) {
        // The id is written in hex without a prefix, 0x1a2b as "1a2b", unlike the decimal text
        // that PeerU64 reads.
        table.insert(u.m_token, QJsonObject{{QStringLiteral("id"), QString::number(u.m_id, 16)},
                                            {QStringLiteral("name"), u.m_name},
                                            {QStringLiteral("contact"), u.m_contact},
                                            {QStringLiteral("rights_byte"), u.m_rightsByte},
                                            {QStringLiteral("bot"), u.m_bot},
                                            {QStringLiteral("guest"), u.m_guest},
                                            {QStringLiteral("device"), u.m_device},
                                            {QStringLiteral("rights"), u.m_rights},
                                            {QStringLiteral("infos"), u.m_infos}});
    }
    return Ok(QStringLiteral("set"), {{QStringLiteral("users"), table}});
}

// Only the given fields are sent; SetRoomId, for example, sends a description that holds nothing
// but room_id.
bool C_TRoomServerPeer::SetDescription(const QJsonObject& fields)
{
    return Ok(QStringLiteral("set"), {{QStringLiteral("description"), fields}});
}

bool C_TRoomServerPeer::SetRoomId(quint64 roomId)
{
    return SetDescription({{QStringLiteral("room_id"), U64(roomId)}});
}

bool C_TRoomServerPeer::Describe()
{
    return Ok(QStringLiteral("describe"));
}

// Gives an empty object both when there is no session and when the command fails.
QJsonObject C_TRoomServerPeer::Session()
{
    return Command(QStringLiteral("session")).value(QStringLiteral("session")).toObject();
}

quint64 C_TRoomServerPeer::SessionId()
{
    return RecordU64(Session().value(QStringLiteral("session_id")));
}

bool C_TRoomServerPeer::WaitForSessionUsers(int count)
{
    // A missing session counts as no users, so this can be called before the session exists.
    return WaitUntil([&] { return Session().value(QStringLiteral("users")).toArray().size() >= count; });
}

bool C_TRoomServerPeer::SetKeepAlive(quint64 userId, E_TKeepAlive mode)
{
    // The key is one user's id as text, so the command names that user alone; SetKeepAliveDefault
    // sends the key "default" in its place.
    return Ok(QStringLiteral("set"), {{QStringLiteral("keepalive"), QJsonObject{{U64(userId), KeepAliveMode(mode)}}}});
}

bool C_TRoomServerPeer::SetKeepAliveDefault(E_TKeepAlive mode)
{
    return Ok(QStringLiteral("set"),
              {{QStringLiteral("keepalive"), QJsonObject{{QStringLiteral("default"), KeepAliveMode(mode)}}}});
}

bool C_TRoomServerPeer::SetRelay(bool on)
{
    return Ok(QStringLiteral("set"), {{QStringLiteral("relay"), on}});
}

// Returns the number the peer reports as sent, or -1 with the reason in m_error. Optional fields
// that are unset are left out of the command altogether, not sent as a special value.
int C_TRoomServerPeer::SendMedia(const S_TMediaSend& media)
{
    QJsonObject command = UserTarget(media.m_user, media.m_channel);
    command.insert(QStringLiteral("type"), media.m_type);
    command.insert(QStringLiteral("sender"), U64(media.m_sender));
    // Negative marks an unset ssrc because 0 is a value a test may want to send.
    if (media.m_ssrc >= 0) command.insert(QStringLiteral("ssrc"), U64(static_cast<quint64>(media.m_ssrc)));
    QJsonArray seqs;
    for (int s : media.m_seqs) seqs << s;
    // The sequence numbers are sent even when the list is empty, while the counters go only when
    // there are some.
    command.insert(QStringLiteral("seqs"), seqs);
    if (!media.m_counters.isEmpty()) {
        QJsonArray counters;
        // Widened to 64 bits because QJsonValue has no unsigned form; 4294967295 stays positive
        // this way.
        for (quint32 c : media.m_counters) counters << static_cast<qint64>(c);
        command.insert(QStringLiteral("counters"), counters);
    }
    command.insert(QStringLiteral("payload_size"), media.m_payloadSize);
    if (media.m_headerSize >= 0) command.insert(QStringLiteral("header_size"), media.m_headerSize);
    if (media.m_payloadType >= 0) command.insert(QStringLiteral("payload_type"), media.m_payloadType);
    command.insert(QStringLiteral("rotation"), media.m_rotation);
    command.insert(QStringLiteral("udp"), media.m_udp);
    const QJsonObject reply = Command(QStringLiteral("media"), command);
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        m_error = reply.value(QStringLiteral("error")).toString();
        return -1;
    }
    return reply.value(QStringLiteral("sent")).toInt();
}

// The message is given as JSON fields and the peer is asked to inject it; the Send methods below
// that have a fixed code build on this one.
bool C_TRoomServerPeer::SendMessage(quint64 user, int channel, const QJsonObject& message, bool udp)
{
    QJsonObject command = UserTarget(user, channel);
    command.insert(QStringLiteral("message"), message);
    command.insert(QStringLiteral("udp"), udp);
    const QJsonObject reply = Command(QStringLiteral("inject"), command);
    // m_error is written only on failure, so after a success it may still hold an earlier reason.
    // Check the result first.
    if (!reply.value(QStringLiteral("ok")).toBool()) m_error = reply.value(QStringLiteral("error")).toString();
    return reply.value(QStringLiteral("ok")).toBool();
}

bool C_TRoomServerPeer::SendRtcpStat(quint64 user, int channel, quint64 sender, int fraction, quint32 cumulative,
                                     quint32 highestCounter, quint32 jitter, bool udp)
{
    // The sender stands beside the fields, not among them, and as text like other 64-bit ids. The
    // unsigned 32-bit values are widened so that large ones keep their sign.
    return SendMessage(user, channel,
                       {{QStringLiteral("code"), 131},
                        {QStringLiteral("sender"), U64(sender)},
                        {QStringLiteral("fields"),
                         QJsonObject{{QStringLiteral("fraction_lost"), fraction},
                                     {QStringLiteral("m_cumulative_lost"), static_cast<qint64>(cumulative)},
                                     {QStringLiteral("highest_counter"), static_cast<qint64>(highestCounter)},
                                     {QStringLiteral("m_jitter"), static_cast<qint64>(jitter)}}}},
                       udp);
}

// The medium travels in the message's sender entry, so medium 2 is sent as sender 2. It must not
// be negative, since the cast to unsigned would turn -1 into 18446744073709551615.
bool C_TRoomServerPeer::SendLimit(quint64 user, int channel, int medium, double targetBP, bool udp)
{
    return SendMessage(user, channel,
                       {{QStringLiteral("code"), 132},
                        {QStringLiteral("sender"), U64(static_cast<quint64>(medium))},
                        {QStringLiteral("fields"), QJsonObject{{QStringLiteral("m_targetBP"), targetBP}}}},
                       udp);
}

bool C_TRoomServerPeer::SendDummy(quint64 user, int channel, quint32 value, bool udp)
{
    // This message names no sender, and neither does the one of SendVideoStream.
    return SendMessage(user, channel,
                       {{QStringLiteral("code"), 77},
                        {QStringLiteral("fields"), QJsonObject{{QStringLiteral("dummy"), static_cast<qint64>(value)}}}},
                       udp);
}

bool C_TRoomServerPeer::SendVideoStream(quint64 user, int channel, quint32 resId, quint32 width, quint32 height,
                                        int codec, bool start, bool udp)
{
    return SendMessage(user, channel,
                       {{QStringLiteral("code"), 183},
                        {QStringLiteral("fields"),
                         QJsonObject{{QStringLiteral("resID"), static_cast<qint64>(resId)},
                                     {QStringLiteral("width"), static_cast<qint64>(width)},
                                     {QStringLiteral("height"), static_cast<qint64>(height)},
                                     {QStringLiteral("codec"), codec},
                                     {QStringLiteral("start"), start}}}},
                       udp);
}

// Injects the bytes as they are, under raw in place of message. They go as hex because JSON text
// cannot carry arbitrary bytes: 0x00 0xff becomes "00ff". A failure does not reach m_error.
bool C_TRoomServerPeer::SendRaw(quint64 user, int channel, const QByteArray& bytes, bool udp)
{
    QJsonObject command = UserTarget(user, channel);
    command.insert(QStringLiteral("raw"), QString::fromLatin1(bytes.toHex()));
    command.insert(QStringLiteral("udp"), udp);
    return Ok(QStringLiteral("inject"), command);
}

// Keeps only the frames of type 200 that are marked as udp, so keep-alives that came another way
// have to be read with Frames. A sender of 0 stands for any sender.
QList<QJsonObject> C_TRoomServerPeer::KeepAlives(int channel, quint64 sender)
{
    QList<QJsonObject> out;
    for (const QJsonObject& r : Frames(200, channel))
        if (r.value(QStringLiteral("udp")).toBool() && (sender == 0 || RecordU64(r.value(QStringLiteral("sender"))) == sender))
            out << r;
    return out;
}

QList<QJsonObject> C_TRoomServerPeer::Media(int type, int channel, const QString& path)
{
    QList<QJsonObject> out;
    // An empty path matches every path, including a record that has none.
    for (const QJsonObject& r : Frames(type, channel))
        if (path.isEmpty() || r.value(QStringLiteral("path")).toString() == path) out << r;
    return out;
}

// The general wait, for conditions that the other WaitFor methods do not cover. The predicate runs
// over the whole list again on each attempt, so it must not count or change anything itself.
QList<QJsonObject> C_TRoomServerPeer::WaitForRecords(const std::function<bool(const QJsonObject&)>& match, int count,
                                                     int timeoutMs)
{
    QList<QJsonObject> found;
    WaitUntil(
        [&] {
            // Each attempt fetches the full list, so without this a record seen in two attempts
            // would be counted twice.
            found.clear();
            for (const QJsonObject& r : Records())
                if (match(r)) found << r;
            return found.size() >= count;
        },
        timeoutMs);
    return found;
}

// Filters as KeepAlives does, so sender 0 accepts keep-alives from anyone.
QList<QJsonObject> C_TRoomServerPeer::WaitForKeepAlives(int count, int channel, quint64 sender)
{
    QList<QJsonObject> found;
    WaitUntil([&] {
        found = KeepAlives(channel, sender);
        return found.size() >= count;
    });
    return found;
}

// The sender is always compared here: 0 finds only frames whose sender is 0, unlike in KeepAlives.
QList<QJsonObject> C_TRoomServerPeer::WaitForFramesFrom(int count, int type, quint64 sender, int channel)
{
    QList<QJsonObject> found;
    WaitUntil([&] {
        found.clear();
        for (const QJsonObject& r : Frames(type, channel))
            if (RecordU64(r.value(QStringLiteral("sender"))) == sender) found << r;
        return found.size() >= count;
    });
    return found;
}

// The conditions above send commands, and each of these may itself block for kTimeoutMs, so a wait
// on a silent peer can last longer than timeoutMs.
bool C_TRoomServerPeer::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

// Returns the packet order the peer reports, for the test to compare with what arrived. On failure
// the list is empty and m_error holds the reason.
QList<int> C_TRoomServerPeer::SendFile(const S_TFileSend& send)
{
    QJsonObject command{{QStringLiteral("path"), send.m_path},
                        {QStringLiteral("res_id"), static_cast<qint64>(send.m_resId)},
                        {QStringLiteral("type"), send.m_type},
                        {QStringLiteral("order"), send.m_order},
                        {QStringLiteral("seed"), send.m_seed},
                        {QStringLiteral("sender"), U64(send.m_sender)}};
    // User 0 is left out of the command, as are a negative repeat and a negative flip index.
    if (send.m_user != 0) command.insert(QStringLiteral("user"), U64(send.m_user));
    if (send.m_repeat >= 0) command.insert(QStringLiteral("repeat"), send.m_repeat);
    // The index and the bit go as a pair: index 3 with bit 5 is sent as [3, 5].
    if (send.m_flipIndex >= 0) command.insert(QStringLiteral("flip"), QJsonArray{send.m_flipIndex, send.m_flipBit});
    const QJsonObject reply = Command(QStringLiteral("send_file"), command);
    QList<int> order;
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        m_error = reply.value(QStringLiteral("error")).toString();
        return order;
    }
    for (const QJsonValue& v : reply.value(QStringLiteral("order")).toArray()) order << v.toInt();
    return order;
}

// Asks the peer what it received for one resource. The expected file is named only when given, and
// the path is passed on as text, so the peer must be able to open it from where it runs.
C_TRoomServerPeer::S_TFileReport C_TRoomServerPeer::FileReport(quint32 resId, const QString& expectedFile)
{
    QJsonObject command{{QStringLiteral("res_id"), static_cast<qint64>(resId)}};
    if (!expectedFile.isEmpty()) command.insert(QStringLiteral("path"), expectedFile);
    const QJsonObject reply = Command(QStringLiteral("file_report"), command);
    S_TFileReport out;
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        m_error = reply.value(QStringLiteral("error")).toString();
        return out;
    }
    const QJsonObject r = reply.value(QStringLiteral("report")).toObject();
    // A key missing from the report gives an empty list, so an empty m_missing is meaningful only
    // when m_ok is set.
    const auto ints = [&](const char* key) {
        QList<int> list;
        for (const QJsonValue& v : r.value(QLatin1String(key)).toArray()) list << v.toInt();
        return list;
    };
    out.m_ok = true;
    out.m_packets = r.value(QStringLiteral("packets")).toInt();
    out.m_indices = r.value(QStringLiteral("indices")).toInt();
    out.m_expectedPackets = r.value(QStringLiteral("expected_packets")).toInt();
    out.m_missing = ints("missing");
    out.m_repeated = ints("repeated");
    out.m_outside = ints("outside");
    // Sizes go through a double so that files above 2147483647 bytes, beyond the range of toInt,
    // keep their size.
    out.m_size = static_cast<qint64>(r.value(QStringLiteral("size")).toDouble());
    out.m_md5 = r.value(QStringLiteral("md5")).toString();
    out.m_equal = r.value(QStringLiteral("equal")).toBool();
    out.m_announcements = r.value(QStringLiteral("announcements")).toInt();
    const QJsonObject announced = r.value(QStringLiteral("announced")).toObject();
    // Without an announcement the three announced fields keep the defaults of the struct, so zeros
    // read from an empty object do not overwrite them.
    if (!announced.isEmpty()) {
        out.m_announcedSize = static_cast<qint64>(announced.value(QStringLiteral("size")).toDouble());
        out.m_announcedMd5 = announced.value(QStringLiteral("md5")).toString();
        out.m_announcedType = announced.value(QStringLiteral("type")).toInt();
    }
    return out;
}
