/*
 * Runs the demo world for a test: a launcher process starts the peers and names a JSON file in its
 * ready line, and that file supplies the ports, pids and deployment path used from then on. Start
 * has to succeed before UseDeployment or UseTestPackage can work, since both rely on the attached
 * back end. The account, room and secret lookups are separate: they read the world file in the
 * source tree and need no running launcher. Failures return false and leave their reason in
 * m_error, except in Stop, which only returns the result.
 */
#include "c_tdemoworld.h"

#include "c_tdeploymentsettings.h"
#include "tapihostpool.h"
#include "tchannels.h"
#include "tconffiles.h"
#include "testsupport.h"
#include "tpeerprocess.h"
#include "tscriptbundles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>
#include <csignal>

namespace {
const QString kReady = QStringLiteral("DEMO READY ");

bool Alive(qint64 pid)
{
    // Signal 0 delivers nothing and only tests that the process can be signalled. Zero and
    // negative ids are refused first because kill would take them as process groups.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    // An ended child not yet reaped is no longer running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the command name, which may itself contain a parenthesis, hence the
    // search from the end. In "42 (python3) Z 1" the last one is at index 11, so index 13 holds
    // the Z of a zombie.
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// Polls, because the peers are the launcher's children and this process cannot wait on them
// directly. An empty list counts as gone at once.
bool WaitGone(const QList<qint64>& pids, int timeoutMs)
{
    return TPeerProcess::WaitUntil(
        [&] {
            for (qint64 pid : pids)
                if (Alive(pid)) return false;
            return true;
        },
        timeoutMs);
}
}  // namespace

C_TDemoWorld::~C_TDemoWorld()
{
    // The processes end before the settings go back, and the settings are touched only if
    // UseDeployment changed them.
    Stop();
    if (m_deploymentSet) C_TBackendPeer::RestoreDeployment();
}

bool C_TDemoWorld::Start()
{
    static std::atomic<int> s_count{0};
    // The process id and a counter keep folders apart between parallel test programs and between
    // worlds in one program: process 4242 gets demo-4242-1, then demo-4242-2.
    m_state = TestSupport::HomeDir() + QStringLiteral("/demo-") + QString::number(QCoreApplication::applicationPid())
              + QLatin1Char('-') + QString::number(++s_count);
    // Standard input stays open: the launcher ends its peers when it closes.
    QString startError;
    if (!TPeerProcess::StartPeer(m_launcher, QStringLiteral("demo.launcher"),
                                 {QStringLiteral("--state"), m_state, QStringLiteral("--package"), PackageFile()}, kStartMs,
                                 startError)) {
        m_error = QStringLiteral("the launcher did not start: ") + startError;
        return false;
    }
    m_launcherPid = m_launcher.processId();

    QElapsedTimer timer;
    timer.start();
    // Waits in slices of 100 ms so that a launcher that exits early is noticed without sitting out
    // the whole of kStartMs. canReadLine holds out for a complete line, so a partly written path
    // is never taken.
    while (!m_launcher.canReadLine()) {
        if (timer.elapsed() > kStartMs || m_launcher.state() != QProcess::Running) {
            m_error = QStringLiteral("no READY line from the launcher");
            return false;
        }
        m_launcher.waitForReadyRead(100);
    }
    const QString line = QString::fromUtf8(m_launcher.readLine()).trimmed();
    if (!line.startsWith(kReady)) {
        m_error = QStringLiteral("the launcher said ") + line;
        return false;
    }
    QFile file(line.mid(kReady.size()));
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + file.fileName();
        return false;
    }
    // Text that is not a JSON object leaves m_demo empty, and the lookups below then give 0 and
    // empty strings.
    m_demo = QJsonDocument::fromJson(file.readAll()).object();

    const QJsonObject backend = m_demo.value(QStringLiteral("backend")).toObject();
    if (!m_backend.Attach(quint16(backend.value(QStringLiteral("https_port")).toInt()),
                          quint16(backend.value(QStringLiteral("control_port")).toInt()),
                          m_demo.value(QStringLiteral("ca")).toString(),
                          qint64(backend.value(QStringLiteral("pid")).toDouble()), m_state)) {
        m_error = m_backend.ErrorText();
        return false;
    }
    const QJsonObject rooms = m_demo.value(QStringLiteral("roomserver")).toObject();
    const QJsonObject ports = rooms.value(QStringLiteral("ports")).toObject();
    // A channel missing from the file is still entered, with port 0.
    const QHash<int, quint16> byChannel{
        {TChannel::kLogical, quint16(ports.value(QStringLiteral("logical")).toInt())},
        {TChannel::kAudio, quint16(ports.value(QStringLiteral("audio")).toInt())},
        {TChannel::kVideo, quint16(ports.value(QStringLiteral("video")).toInt())},
        {TChannel::kFile, quint16(ports.value(QStringLiteral("file")).toInt())}};
    if (!m_rooms.Attach(quint16(rooms.value(QStringLiteral("control_port")).toInt()), byChannel)) {
        m_error = m_rooms.ErrorText();
        return false;
    }
    return true;
}

// The peer pids come from the demo file, so after a Start that failed before reading it the list
// is empty and only the launcher is waited for. The launcher's two waits and the one for the peers
// can take up to kEndMs each, 90 seconds together.
bool C_TDemoWorld::Stop()
{
    m_rooms.Stop();
    const QList<qint64> peers = PeerPids();
    if (m_launcher.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_launcherPid), SIGTERM);
        if (!m_launcher.waitForFinished(kEndMs)) {
            m_launcher.kill();
            m_launcher.waitForFinished(kEndMs);
        }
    }
    // Nothing here signals the peers. This only confirms that they went after the launcher did.
    return WaitGone(peers, kEndMs);
}

QString C_TDemoWorld::DeploymentPath() const
{
    return m_demo.value(QStringLiteral("deployment")).toString();
}

QList<qint64> C_TDemoWorld::PeerPids() const
{
    QList<qint64> out;
    for (const QJsonValue& v : m_demo.value(QStringLiteral("pids")).toArray()) out << qint64(v.toDouble());
    return out;
}

bool C_TDemoWorld::UseDeployment()
{
    if (DeploymentPath().isEmpty()) {
        m_error = QStringLiteral("the world has not started");
        return false;
    }
    // The variable must be set before Reload, which reads the settings again from the file it
    // names.
    qputenv(C_TDeploymentSettings::kOverrideVariable, DeploymentPath().toUtf8());
    C_TDeploymentSettings::Reload();
    // Set before the host pool can refuse, so the destructor restores the settings even when this
    // call returns false.
    m_deploymentSet = true;
    ResetApiHostsToDefaults();
    if (!SetApiHosts({m_backend.Host()})) {
        m_error = QStringLiteral("the host pool refused ") + m_backend.Host();
        return false;
    }
    return true;
}

QString C_TDemoWorld::UserDataFolder(const QString& home)
{
    return home + QStringLiteral("/.local/share/Qellan/Qellan/");
}

bool C_TDemoWorld::PrepareHome(const QString& home, bool storedLogin, int account)
{
    for (const QString& folder : {QStringLiteral("/.local/share"), QStringLiteral("/.config"), QStringLiteral("/.cache"),
                                  QStringLiteral("/run"), QStringLiteral("/common")})
        QDir().mkpath(home + folder);
    // Owner-only access (0700), which runtime folders are expected to have.
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString data = UserDataFolder(home);
    QDir().mkpath(data);
    // Without storedLogin no login file is written, and one already in that HOME stays as it is.
    if (storedLogin
        && !TestSupport::WriteConf(data + QStringLiteral("nolu.client.conf"),
                                   {{QStringLiteral("Login"), Email(account)}, {QStringLiteral("Pswd"), Password(account)}, {"#8#", "1"}})) {
        m_error = QStringLiteral("cannot write the stored login");
        return false;
    }
    return true;
}

QString C_TDemoWorld::WorldFile()
{
    return TPeerProcess::SourceDir() + QStringLiteral("/tests/peers/demo/world.json");
}

// Depends on QELLAN_BINARY_DIR in the environment; when it is unset the path starts at /demo.
QString C_TDemoWorld::PackageFile()
{
    return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/demo/DemoTable.dat");
}

// Reads the file afresh on each call. An unreadable file gives an empty object, which the lookups
// below turn into empty strings rather than an error.
QJsonObject C_TDemoWorld::World()
{
    QFile file(WorldFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString C_TDemoWorld::Email(int account)
{
    // An account index beyond the array gives an undefined value and so an empty string.
    return World().value(QStringLiteral("accounts")).toArray().at(account).toObject().value(QStringLiteral("email")).toString();
}

QString C_TDemoWorld::Password(int account)
{
    return World().value(QStringLiteral("accounts")).toArray().at(account).toObject().value(QStringLiteral("password")).toString();
}

bool C_TDemoWorld::UseTestPackage(const QString& name)
{
    QFile bundle(TestSupport::TestBundleDir() + name + QStringLiteral(".dat"));
    if (!bundle.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("no test bundle ") + bundle.fileName();
        return false;
    }
    const QString room = World().value(QStringLiteral("rooms")).toArray().first().toObject().value(QStringLiteral("id")).toString();
    // The bundle is stored first, and a refusal there skips the second call, so the room never
    // names a package the store did not accept.
    if (!m_backend.StoreBundle(name, QStringLiteral("1.0.0"), bundle.readAll()) ||
        !m_backend.SetRoomFields(room, {{"package_key", name}})) {
        m_error = QStringLiteral("the back end refused the package ") + name;
        return false;
    }
    return true;
}

QString C_TDemoWorld::RoomCode()
{
    return World().value(QStringLiteral("rooms")).toArray().first().toObject().value(QStringLiteral("meeting_code")).toString();
}

// A room lists its join tokens by account key, so the first account's key is looked up before the
// first room's token for it.
QString C_TDemoWorld::JoinToken()
{
    const QJsonObject world = World();
    const QString key = world.value(QStringLiteral("accounts")).toArray().first().toObject().value(QStringLiteral("key")).toString();
    return world.value(QStringLiteral("rooms"))
        .toArray()
        .first()
        .toObject()
        .value(QStringLiteral("join_tokens"))
        .toObject()
        .value(key)
        .toString();
}

QStringList C_TDemoWorld::Secrets()
{
    const QJsonObject world = World();
    QStringList out;
    // Missing and non-string values convert to an empty string and are dropped. An empty entry
    // would match any text searched for secrets.
    const auto add = [&](const QJsonValue& v) {
        if (!v.toString().isEmpty()) out << v.toString();
    };
    for (const QJsonValue& a : world.value(QStringLiteral("accounts")).toArray())
        for (const char* key : {"password", "token", "contact_token", "contact_cryptkey"})
            add(a.toObject().value(QLatin1String(key)));
    for (const QJsonValue& r : world.value(QStringLiteral("rooms")).toArray()) {
        const QJsonObject room = r.toObject();
        add(room.value(QStringLiteral("cryptkey")));
        add(room.value(QStringLiteral("session_key")));
        // Iterating a JSON object yields its values, so the tokens are added and the account keys
        // are not.
        for (const QJsonValue& token : room.value(QStringLiteral("join_tokens")).toObject()) add(token);
    }
    add(world.value(QStringLiteral("roomserver")).toObject().value(QStringLiteral("key")));
    out.removeDuplicates();
    return out;
}
