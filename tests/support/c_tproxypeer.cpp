/*
 * Controls a proxy child process from a test. Start launches it, then takes its ports and process
 * id from the JSON file it writes; the control calls need that port, so they come after a
 * successful Start. Faults are set and tunnels read back by requests to the control port, while
 * Stop ends the process through the id from the file.
 */
#include "c_tproxypeer.h"

#include "testsupport.h"
#include "tpeerprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTcpServer>

#include <atomic>
#include <csignal>

C_TProxyPeer::~C_TProxyPeer()
{
    Stop();
}

bool C_TProxyPeer::Start(const S_TOptions& options)
{
    // Process id and counter together give separate folders to several proxies in one test process
    // and to test processes running side by side: the second start in process 4711 uses
    // "proxy-4711-2".
    static std::atomic<int> s_count{0};
    m_folder = TestSupport::HomeDir() + QStringLiteral("/proxy-") + QString::number(QCoreApplication::applicationPid())
               + QLatin1Char('-') + QString::number(++s_count);
    QDir().mkpath(m_folder);
    const QString info = m_folder + QStringLiteral("/proxy.json");
    // A file left by an earlier process with the same id would otherwise be read as this proxy's
    // ports.
    QFile::remove(info);

    QStringList args{QStringLiteral("--dir"), m_folder, QStringLiteral("--mode"),
                     options.m_socks5 ? QStringLiteral("socks5") : QStringLiteral("connect")};
    // Without a user name the password is ignored too.
    if (!options.m_user.isEmpty())
        args << QStringLiteral("--user") << options.m_user << QStringLiteral("--password") << options.m_password;
    for (const QString& entry : options.m_map) args << QStringLiteral("--map") << entry;
    QString startError;
    if (!TPeerProcess::StartPeer(m_process, QStringLiteral("proxy"), args, kTimeoutMs, startError)) {
        m_error = QStringLiteral("the proxy did not start: ") + startError;
        return false;
    }
    QJsonObject values;
    if (!TPeerProcess::ReadStartFile(m_process, info, kTimeoutMs, values, m_error)) return false;
    m_port = quint16(values.value(QStringLiteral("port")).toInt());
    m_controlPort = quint16(values.value(QStringLiteral("control_port")).toInt());
    m_pid = qint64(values.value(QStringLiteral("pid")).toDouble());
    // Missing or non-numeric values convert to 0, so this one test covers an incomplete file as
    // well.
    if (m_port == 0 || m_controlPort == 0 || m_pid <= 0) {
        m_error = QStringLiteral("proxy.json lacks its ports or pid");
        return false;
    }
    return true;
}

void C_TProxyPeer::Stop()
{
    if (m_process.state() == QProcess::NotRunning) return;
    // Until an id has been read, only Finish acts on the process.
    if (m_pid > 0) ::kill(pid_t(m_pid), SIGTERM);
    TPeerProcess::Finish(m_process);
}

QJsonObject C_TProxyPeer::Control(const QByteArray& method, const QString& path, const QJsonValue& body)
{
    return TPeerProcess::Control(m_controlPort, method, path, body, kTimeoutMs);
}

bool C_TProxyPeer::Reset()
{
    // An answer without a true "ok" counts as failure, which includes the one Control gives when
    // no reply came.
    return Control("POST", QStringLiteral("/reset")).value(QStringLiteral("ok")).toBool();
}

bool C_TProxyPeer::SetFault(const QString& fault)
{
    return Control("POST", QStringLiteral("/fault"), QJsonObject{{QStringLiteral("fault"), fault}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool C_TProxyPeer::Release()
{
    return Control("POST", QStringLiteral("/release")).value(QStringLiteral("ok")).toBool();
}

QList<QJsonObject> C_TProxyPeer::Tunnels()
{
    QList<QJsonObject> out;
    // A failed request has no "tunnels" array and so yields an empty list, the same as a proxy
    // nobody has used.
    for (const QJsonValue& v : Control("GET", QStringLiteral("/record")).value(QStringLiteral("tunnels")).toArray())
        out << v.toObject();
    return out;
}

QList<QJsonObject> C_TProxyPeer::TunnelsTo(const QString& target)
{
    QList<QJsonObject> out;
    for (const QJsonObject& t : Tunnels())
        if (t.value(QStringLiteral("target")).toString() == target) out << t;
    return out;
}

quint16 C_TProxyPeer::ClosedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port; a return value of 0 means that listening failed.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
