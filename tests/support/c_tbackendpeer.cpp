/*
 * Runs a back-end process on the loopback address, or attaches to one already running, and steers
 * it through a separate control port. The ports, CA file and pid come from the start file or from
 * the caller, and all later calls rely on them. To direct the client's requests at the peer, a
 * changed copy of the deployment settings is activated and the API host pool is set to the peer.
 * Other calls script answers, edit the peer's world or read back the requests it recorded. They
 * report failure through their return value, as an unanswered control call yields no usable
 * fields.
 */
#include "c_tbackendpeer.h"

#include "c_tdeploymentsettings.h"
#include "c_thttp.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cjson/cJSON.h>

#include <atomic>
#include <csignal>
#include <memory>

namespace {
using TPeerProcess::SourceDir;
}  // namespace

// The deployment settings are restored only if this object replaced them, so settings made
// elsewhere are left alone.
C_TBackendPeer::~C_TBackendPeer()
{
    Stop();
    if (m_deploymentSet) RestoreDeployment();
}

bool C_TBackendPeer::Start(const QString& worldFile)
{
    // Together with the process id, the counter gives every start its own folder, even with
    // several peers in one test process or several test processes at once.
    static std::atomic<int> s_count{0};
    m_folder = TestSupport::HomeDir() + QStringLiteral("/backend-") + QString::number(QCoreApplication::applicationPid())
               + QLatin1Char('-') + QString::number(++s_count);
    QDir().mkpath(m_folder);
    const QString info = m_folder + QStringLiteral("/backend.json");
    // A file left over from an earlier run must not be taken for the start data of the new
    // process.
    QFile::remove(info);

    QStringList args{QStringLiteral("--dir"), m_folder};
    if (!worldFile.isEmpty()) args << QStringLiteral("--world") << worldFile;
    QString startError;
    if (!TPeerProcess::StartPeer(m_process, QStringLiteral("backend"), args, kTimeoutMs, startError)) {
        m_error = QStringLiteral("the back end did not start: ") + startError;
        return false;
    }
    QJsonObject values;
    if (!TPeerProcess::ReadStartFile(m_process, info, kTimeoutMs, values, m_error)) return false;
    m_httpsPort = quint16(values.value(QStringLiteral("https_port")).toInt());
    m_controlPort = quint16(values.value(QStringLiteral("control_port")).toInt());
    m_caPath = values.value(QStringLiteral("ca")).toString();
    // JSON numbers are doubles, which hold a pid exactly, so the value is read as one and then
    // narrowed.
    m_pid = qint64(values.value(QStringLiteral("pid")).toDouble());
    // A missing key or a value of the wrong type reads as zero or as an empty string, so this one
    // check covers both.
    if (m_httpsPort == 0 || m_controlPort == 0 || m_caPath.isEmpty() || m_pid <= 0) {
        m_error = QStringLiteral("backend.json lacks its ports, CA or pid");
        return false;
    }
    return true;
}

// Takes over a peer that this object did not start. m_process is never started here, so Stop()
// returns early and leaves that peer running.
bool C_TBackendPeer::Attach(quint16 httpsPort, quint16 controlPort, const QString& caPath, qint64 pid,
                            const QString& folder)
{
    m_httpsPort = httpsPort;
    m_controlPort = controlPort;
    m_caPath = caPath;
    m_pid = pid;
    m_folder = folder;
    if (m_httpsPort == 0 || m_controlPort == 0 || m_caPath.isEmpty() || m_pid <= 0) {
        m_error = QStringLiteral("the back end to attach lacks its ports, CA or pid");
        return false;
    }
    // A control request that answers shows the port is the peer's.
    if (!Control("GET", QStringLiteral("/stalled")).contains(QStringLiteral("stalled"))) {
        m_error = QStringLiteral("no back end answers on control port ") + QString::number(m_controlPort);
        return false;
    }
    return true;
}

void C_TBackendPeer::Stop()
{
    // After the process has ended its pid may belong to another process, so no signal may be sent
    // then.
    if (m_process.state() == QProcess::NotRunning) return;
    // The signal goes to the pid that the peer itself reported, before Finish deals with the
    // process started here.
    if (m_pid > 0) ::kill(pid_t(m_pid), SIGTERM);
    TPeerProcess::Finish(m_process);
}

QString C_TBackendPeer::Host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_httpsPort);
}

QString C_TBackendPeer::Url(const QString& path) const
{
    return QStringLiteral("https://") + Host() + path;
}

// A missing file and invalid JSON both give an empty object, so callers do not get an error.
QJsonObject C_TBackendPeer::SourceDeployment()
{
    QFile file(SourceDir() + QStringLiteral("/config/deployment.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Builds the HTTP Basic header the client should send, from the same settings file: user, colon
// and password in Base64. User "a" with password "b" gives "Basic YTpi".
QByteArray C_TBackendPeer::ExpectedAuthorization()
{
    const QJsonObject d = SourceDeployment();
    const QByteArray credential = d.value(QStringLiteral("api_user")).toString().toUtf8() + ':'
                                  + d.value(QStringLiteral("api_password")).toString().toUtf8();
    return "Basic " + credential.toBase64();
}

// Writes a copy of the settings into the peer's folder and makes it the active one. It needs
// m_folder, so Start() or Attach() must come first. The result is the path of the copy, or an
// empty string if it could not be opened for writing.
QString C_TBackendPeer::UseDeploymentCopy(bool trustPeer, const QJsonObject& overrides)
{
    QJsonObject settings = SourceDeployment();
    settings.insert(QStringLiteral("extra_ca_file"), trustPeer ? m_caPath : QString());
    // Applied last, so an override replaces any setting, the CA file included.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) settings.insert(it.key(), it.value());
    const QString path = m_folder + QStringLiteral("/deployment.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    file.write(QJsonDocument(settings).toJson());
    file.close();
    qputenv(C_TDeploymentSettings::kOverrideVariable, path.toUtf8());
    // The variable only names the file; the settings already loaded change with this call, so it
    // must follow both the write and the qputenv.
    C_TDeploymentSettings::Reload();
    // From here on the destructor has to put the loopback settings back.
    m_deploymentSet = true;
    return path;
}

// The order matters: Host() needs the port found by Start(), and the client needs the copied
// settings before it talks to the peer.
bool C_TBackendPeer::StartAsApiHost()
{
    if (!Start()) return false;
    if (UseDeploymentCopy().isEmpty()) {
        m_error = QStringLiteral("the deployment copy could not be written");
        return false;
    }
    // Clears whatever an earlier test left in the pool before the peer becomes the host.
    ResetApiHostsToDefaults();
    if (!SetApiHosts({Host()})) {
        m_error = QStringLiteral("the host pool refused ") + Host();
        return false;
    }
    return true;
}

// Makes one real request and throws its result away, then resets the peer and the host pool. A
// test that follows starts with the first exchange behind it and with neither the peer's record
// nor the pool showing it.
bool C_TBackendPeer::SpendFirstReply()
{
    C_THttp http;
    s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("users/exists"),
                           cJSON_Parse(R"({"email":"ann@example.test"})"));
    // The reply is owned only so that it is freed; whether the request succeeded does not matter
    // here.
    std::unique_ptr<s_THttpResult> result(http.ExecRequest(request, false, 10000, false));
    if (!Reset()) return false;
    ResetApiHostsToDefaults();
    if (!SetApiHosts({Host()})) {
        m_error = QStringLiteral("the host pool refused ") + Host();
        return false;
    }
    return true;
}

// Goes back to the shared loopback settings of the tests, not to the value the variable had before
// UseDeploymentCopy().
void C_TBackendPeer::RestoreDeployment()
{
    qputenv(C_TDeploymentSettings::kOverrideVariable, TestSupport::LoopbackDeploymentFile().toUtf8());
    C_TDeploymentSettings::Reload();
}

QJsonObject C_TBackendPeer::Control(const QByteArray& method, const QString& path, const QJsonValue& body)
{
    return TPeerProcess::Control(m_controlPort, method, path, body, kTimeoutMs);
}

bool C_TBackendPeer::Script(const QString& endpoint, const QJsonArray& steps, const QString& method)
{
    QJsonObject body{{QStringLiteral("endpoint"), endpoint}, {QStringLiteral("steps"), steps}};
    // Without a method the key is left out entirely, instead of being sent as an empty string.
    if (!method.isEmpty()) body.insert(QStringLiteral("method"), method);
    return Control("POST", QStringLiteral("/script"), body).value(QStringLiteral("ok")).toBool();
}

bool C_TBackendPeer::Reset()
{
    return Control("POST", QStringLiteral("/reset")).value(QStringLiteral("ok")).toBool();
}

bool C_TBackendPeer::ResetWorld()
{
    return Control("POST", QStringLiteral("/reset_world")).value(QStringLiteral("ok")).toBool();
}

bool C_TBackendPeer::SetWorld(const QJsonObject& keys)
{
    return Control("POST", QStringLiteral("/world"), keys).value(QStringLiteral("ok")).toBool();
}

bool C_TBackendPeer::StoreBundle(const QString& key, const QString& version, const QByteArray& bytes)
{
    const QJsonObject entry{{"key", key}, {"version", version}, {"base64", QString::fromLatin1(bytes.toBase64())}};
    return Control("POST", QStringLiteral("/bundle"), entry).value(QStringLiteral("ok")).toBool();
}

// Reads the bundle back from the peer's world. An unknown key or a failed request falls through
// the default values and gives an empty array, the same as a stored empty bundle.
QByteArray C_TBackendPeer::StoredBundle(const QString& key)
{
    const QJsonObject world = Control("GET", QStringLiteral("/world"));
    const QJsonObject entry = world.value(QStringLiteral("bundles")).toObject().value(key).toObject();
    return QByteArray::fromBase64(entry.value(QStringLiteral("base64")).toString().toLatin1());
}

// Changes fields of one room by reading the world, editing the room and writing the rooms back.
// The steps are separate requests, so a change made to the rooms in between is overwritten.
bool C_TBackendPeer::SetRoomFields(const QString& roomId, const QJsonObject& fields)
{
    const QJsonObject world = Control("GET", QStringLiteral("/world"));
    QJsonArray rooms = world.value(QStringLiteral("rooms")).toArray();
    bool found = false;
    for (int i = 0; i < rooms.size(); ++i) {
        QJsonObject room = rooms[i].toObject();
        if (room.value(QStringLiteral("id")).toString() != roomId) continue;
        for (auto it = fields.begin(); it != fields.end(); ++it) room.insert(it.key(), it.value());
        // rooms[i].toObject() returned a copy, so the edited room has to be put back into the
        // array.
        rooms[i] = room;
        found = true;
    }
    // An unknown room id returns false without writing anything. Otherwise the complete array is
    // sent, so the other rooms go back as they were read.
    return found && SetWorld({{QStringLiteral("rooms"), rooms}});
}

bool C_TBackendPeer::SetLinks(const QJsonObject& links)
{
    return SetWorld({{QStringLiteral("links"), links}});
}

// Builds the server list with every entry on the loopback address. The port is written as a
// string: 8000 becomes "8000".
QJsonObject C_TBackendPeer::Servers(const QList<QPair<QString, quint16>>& ports)
{
    QJsonObject servers;
    for (const auto& p : ports)
        servers.insert(p.first, QJsonObject{{QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
                                            {QStringLiteral("port"), QString::number(p.second)}});
    return servers;
}

bool C_TBackendPeer::Release()
{
    return Control("POST", QStringLiteral("/release")).value(QStringLiteral("ok")).toBool();
}

bool C_TBackendPeer::SetAnswerDelay(int ms)
{
    return Control("POST", QStringLiteral("/delay"), QJsonObject{{QStringLiteral("ms"), ms}})
        .value(QStringLiteral("ok"))
        .toBool();
}

int C_TBackendPeer::Stalled()
{
    // Minus one marks a failed request, so it cannot be mistaken for zero stalled requests.
    return Control("GET", QStringLiteral("/stalled")).value(QStringLiteral("stalled")).toInt(-1);
}

QList<QJsonObject> C_TBackendPeer::Record()
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : Control("GET", QStringLiteral("/record")).value(QStringLiteral("requests")).toArray())
        out << v.toObject();
    return out;
}

// Gives the logged entries as "key=value" in the order they were recorded. An empty uid takes the
// entries of all users.
QStringList C_TBackendPeer::LogEntries(const QString& uid)
{
    QStringList out;
    for (const QJsonObject& r : Requests(QStringLiteral("logs"))) {
        const QJsonObject body = r.value(QStringLiteral("json")).toObject();
        if (!uid.isEmpty() && body.value(QStringLiteral("uid")).toString() != uid) continue;
        const QJsonObject log = body.value(QStringLiteral("log")).toObject();
        out << log.value(QStringLiteral("key")).toString() + QLatin1Char('=') + log.value(QStringLiteral("value")).toString();
    }
    return out;
}

// Filters the peer's record by exact endpoint, and by method unless that is empty. Each call
// fetches the whole record again, so the result is a snapshot.
QList<QJsonObject> C_TBackendPeer::Requests(const QString& endpoint, const QString& method)
{
    QList<QJsonObject> out;
    for (const QJsonObject& r : Record()) {
        if (r.value(QStringLiteral("endpoint")).toString() != endpoint) continue;
        if (!method.isEmpty() && r.value(QStringLiteral("method")).toString() != method) continue;
        out << r;
    }
    return out;
}

QStringList C_TBackendPeer::TlsErrors()
{
    QStringList out;
    for (const QJsonValue& v : Control("GET", QStringLiteral("/record")).value(QStringLiteral("tls_errors")).toArray())
        out << v.toString();
    return out;
}

// Polls until at least count requests for the endpoint are recorded. On a timeout it returns the
// shorter list from the last poll, so callers must check the size before they index into it.
QList<QJsonObject> C_TBackendPeer::WaitForRequests(const QString& endpoint, int count)
{
    QList<QJsonObject> found;
    WaitUntil([&] {
        // Assigned, not appended, because each poll returns the full list again.
        found = Requests(endpoint);
        return found.size() >= count;
    });
    return found;
}

bool C_TBackendPeer::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}
