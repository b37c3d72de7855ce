// The real program and the network check: a lost first sign-in found again through the
// helper program NoluNetwork and the probe, and a sign-in through the proxy of network.conf.
#include "c_tproxypeer.h"
#include "c_tstoredsignintest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

namespace {
// Whether a process named NoluNetwork still runs (or waits to be reaped) anywhere.
// A helper program this run's client started and left behind: its environment names the
// run's own folders (other tests start helpers of their own at the same time).
bool HelperLeft(const QString& runRoot)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "NoluNetwork") continue;
        QFile environment(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().contains(runRoot.toUtf8())) return true;
    }
    return false;
}
}  // namespace

class NetworkRecheck : public C_TStoredSignInTest
{
};

TEST_F(NetworkRecheck, ALostFirstSignInIsFollowedByACheckAndTheOfflineReport)
{
    ASSERT_TRUE(m_peer.Script("users/login", C_TBackendPeer::Steps({QJsonObject{{"drop", true}, {"repeat", 5}}})));
    const int index = m_runner->Start();
    const auto endOffline = [&] {
        for (const QJsonObject& request : m_peer.Requests("logs"))
            if (request.value("body").toString().contains("END_OFFLINE")) return request;
        return QJsonObject();
    };
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return !endOffline().isEmpty(); }, 90000))
        << m_runner->ReadLog().toStdString();
    // The seconds are wall time, which a loaded machine stretches; the counts are not.
    EXPECT_TRUE(endOffline().value("body").toString().contains(
        QRegularExpression(QStringLiteral("0 times / 1 check - [0-9]+ s - [0-9]+ total s"))))
        << endOffline().value("body").toString().toStdString();

    // In this order: the dropped sign-in, the helper's GET, the probe's HEAD and GET, the report.
    QStringList order;
    for (const QJsonObject& request : m_peer.Record()) {
        const QString endpoint = request.value("endpoint").toString();
        const QString agent = request.value("headers").toObject().value("User-Agent").toString();
        if (endpoint == "users/login" && order.isEmpty())
            order << "login";
        else if (endpoint == "/assets/ping.txt")
            order << request.value("method").toString() + (agent == "NoluNetwork" ? " helper" : " probe");
        else if (request.value("body").toString().contains("END_OFFLINE"))
            order << "report";
    }
    const int helper = order.indexOf("GET helper");
    EXPECT_EQ(order.value(0), "login") << order.join(", ").toStdString();
    ASSERT_GE(helper, 1) << order.join(", ").toStdString();
    EXPECT_EQ(order.mid(helper, 4), (QStringList{"GET helper", "HEAD probe", "GET probe", "report"}))
        << order.join(", ").toStdString();

    EXPECT_EQ(m_runner->Signal(index, SIGTERM), 0) << m_runner->ReadLog().toStdString();
    EXPECT_FALSE(HelperLeft(m_runner->Root()));
    // Read once the program has ended: the log is flushed in blocks while it runs.
    const QString log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains("C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe return 0 = network ok"));
    EXPECT_TRUE(log.contains("<NETWORK> C_TNetworkManager::CheckAll() Network: Yes - Https: Yes"));
    EXPECT_TRUE(QFile::exists(Data("Log/NoluNetwork.txt")));
}

// Signed in through the proxy of network.conf, which asks for credentials: the helper
// program's tunnel comes first, then the client's own to the back end's name that only the
// proxy knows. No form of the password reaches a log or a file others can read.
TEST_F(NetworkRecheck, ASignInThroughTheProxyOfTheNetworkOverride)
{
    const QString password = QString::fromUtf8("pässwörd");
    const QString name = "backend.test:" + m_peer.Host().section(':', 1);
    C_TProxyPeer proxy;
    C_TProxyPeer::S_TOptions options;
    options.m_user = QStringLiteral("u");
    options.m_password = password;
    options.m_map = QStringList{name + "=" + m_peer.Host()};
    ASSERT_TRUE(proxy.Start(options)) << proxy.ErrorText().toStdString();
    const QJsonObject conf{{"hosts", QJsonArray{name}},
                           {"proxy", QJsonObject{{"host", "127.0.0.1"}, {"port", proxy.Port()}, {"user", "u"},
                                                 {"password", password}}}};
    TestSupport::WriteFile(Data("CustomConf/network.conf"), QJsonDocument(conf).toJson(QJsonDocument::Compact));

    const int index = m_runner->Start();
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return !m_peer.Requests("users/readaccount").isEmpty(); }, 90000))
        << m_runner->ReadLog().toStdString();

    const QList<QJsonObject> tunnels = proxy.Tunnels();
    QStringList matched;
    for (const QJsonObject& tunnel : tunnels) {
        if (!tunnel.value("auth_ok").toBool()) continue;
        EXPECT_EQ(tunnel.value("user").toString(), "u");
        matched << tunnel.value("target").toString() + " " + tunnel.value("user_agent").toString();
    }
    ASSERT_FALSE(matched.isEmpty());
    EXPECT_FALSE(matched.first().contains("GORVANE_")) << matched.join(", ").toStdString();  // the helper's
    EXPECT_GE(matched.filter(QRegularExpression("^" + QRegularExpression::escape(name) + " GORVANE_")).size(), 1)
        << matched.join(", ").toStdString();
    for (const char* endpoint : {"users/login", "rooms/list", "users/readaccount"}) {
        const QList<QJsonObject> requests = m_peer.Requests(endpoint);
        ASSERT_FALSE(requests.isEmpty()) << endpoint;
        EXPECT_EQ(requests.last().value("headers").toObject().value("Host").toString(), name) << endpoint;
    }

    EXPECT_EQ(m_runner->Signal(index, SIGTERM), 0) << m_runner->ReadLog().toStdString();
    const QString log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains("C_TProxyManager::SetAndCheckProxy() > ok, use proxy."));
    EXPECT_FALSE(log.contains(password));
    const QString store = m_runner->Root() + "/.config/Qellan/NoluNetwork.conf";
    ASSERT_TRUE(QFile::exists(store));
    EXPECT_EQ(QFile::permissions(store), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                             | QFileDevice::WriteUser);
    QFile helperLog(Data("Log/NoluNetwork.txt"));
    ASSERT_TRUE(helperLog.open(QIODevice::ReadOnly));
    const QByteArray helperLines = helperLog.readAll();
    EXPECT_FALSE(helperLines.contains(password.toUtf8()));
    EXPECT_FALSE(helperLines.contains("cMOkc3N3w7ZyZA=="));
    EXPECT_FALSE(helperLines.contains("634d4f6b63334e3377375a795a413d3d"));
}
