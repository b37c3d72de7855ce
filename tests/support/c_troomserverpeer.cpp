#include "c_troomserverpeer.h"

#include "testsupport.h"
#include "tpeerprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

C_TRoomServerPeer::~C_TRoomServerPeer()
{
    Stop();
}

bool C_TRoomServerPeer::Start(const QStringList& arguments)
{
    QStringList args{QStringLiteral("--frame-ms"), QStringLiteral("0"), QStringLiteral("--rtt-ms"),
                     QStringLiteral("0")};
    args << arguments;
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
    while (!m_process.canReadLine()) {
        if (timer.elapsed() > kTimeoutMs || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("no start line from the peer");
            return false;
        }
        m_process.waitForReadyRead(100);
    }
    const QJsonObject info = QJsonDocument::fromJson(m_process.readLine()).object();
    m_ports = info.value(QStringLiteral("ports")).toObject();
    m_controlPort = static_cast<quint16>(info.value(QStringLiteral("control")).toInt());
    if (m_controlPort == 0 || m_ports.isEmpty()) {
        m_error = QStringLiteral("the peer's start line holds no ports");
        return false;
    }
    m_control.connectToHost(QStringLiteral("127.0.0.1"), m_controlPort);
    if (!m_control.waitForConnected(kTimeoutMs)) {
        m_error = QStringLiteral("no control connection: ") + m_control.errorString();
        return false;
    }
    return true;
}

void C_TRoomServerPeer::Stop()
{
    m_control.abort();
    if (m_process.state() == QProcess::NotRunning) return;
    // The peer ends when its input closes; it is killed if it does not.
    m_process.closeWriteChannel();
    TPeerProcess::Finish(m_process);
}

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
    return index >= 0 && index < ports.size() ? ports[index] : 0;
}

QJsonObject C_TRoomServerPeer::Command(const QJsonObject& command)
{
    if (m_control.state() != QAbstractSocket::ConnectedState)
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("not started")}};
    m_control.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_control.flush();
    QElapsedTimer timer;
    timer.start();
    while (!m_control.canReadLine()) {
        if (timer.elapsed() > kTimeoutMs || m_control.state() != QAbstractSocket::ConnectedState)
            return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no reply")}};
        m_control.waitForReadyRead(100);
    }
    return QJsonDocument::fromJson(m_control.readLine()).object();
}

QJsonObject C_TRoomServerPeer::Command(const QString& name, QJsonObject arguments)
{
    arguments.insert(QStringLiteral("cmd"), name);
    return Command(arguments);
}

bool C_TRoomServerPeer::Ok(const QString& name, QJsonObject arguments)
{
    return Command(name, std::move(arguments)).value(QStringLiteral("ok")).toBool();
}

QList<QJsonObject> C_TRoomServerPeer::Records()
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : Command(QStringLiteral("records")).value(QStringLiteral("records")).toArray())
        out << v.toObject();
    return out;
}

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

QList<QJsonObject> C_TRoomServerPeer::WaitForFrames(int count, int type, int channel)
{
    QList<QJsonObject> found;
    WaitUntil([&] {
        found = Frames(type, channel);
        return found.size() >= count;
    });
    return found;
}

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
    if (!session.isObject()) return -1;
    return static_cast<qint64>(session.toObject().value(QStringLiteral("frame")).toDouble(-1));
}

namespace {
quint64 PeerU64(const QJsonValue& value)
{
    return value.toString().toULongLong();
}
}  // namespace

C_TRoomServerPeer::S_TTable C_TRoomServerPeer::Table()
{
    S_TTable table;
    const QJsonObject reply = Command(QStringLiteral("table"));
    if (!reply.value(QStringLiteral("ok")).toBool()) return table;
    table.m_ok = true;
    const QJsonValue frame = reply.value(QStringLiteral("frame"));
    table.m_frame = frame.isNull() ? -1 : static_cast<qint64>(frame.toDouble(-1));
    table.m_items = QByteArray::fromHex(reply.value(QStringLiteral("items")).toString().toLatin1());
    table.m_resources = QByteArray::fromHex(reply.value(QStringLiteral("resources")).toString().toLatin1());
    for (const QJsonValue& v : reply.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject e = v.toObject();
        S_TTableEntry entry;
        entry.m_id = static_cast<quint32>(e.value(QStringLiteral("id")).toDouble());
        entry.m_owner = PeerU64(e.value(QStringLiteral("owner")));
        for (const QJsonValue& locker : e.value(QStringLiteral("lockers")).toArray()) entry.m_lockers << PeerU64(locker);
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
    return Ok(QStringLiteral("set"), {{QStringLiteral("drop_type"), type < 0 ? QJsonValue() : QJsonValue(type)}});
}

bool C_TRoomServerPeer::SetDispatchEcho(bool on)
{
    return Ok(QStringLiteral("set"), {{QStringLiteral("dispatch_echo"), on}});
}

bool C_TRoomServerPeer::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}
