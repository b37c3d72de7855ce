// The real program loses the back end at its first sign-in and finds it again through the
// network check: the helper program NoluNetwork, the probe, then the report of the offline time.
#include "c_tstoredsignintest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>

namespace {
// Whether a process named NoluNetwork still runs (or waits to be reaped) anywhere.
bool HelperLeft()
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "NoluNetwork") return true;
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
    EXPECT_TRUE(endOffline().value("body").toString().contains("0 times / 1 check - 0 s - 0 total s"))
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

    const QString log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains("C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe return 0 = network ok"));
    EXPECT_TRUE(log.contains("<NETWORK> C_TNetworkManager::CheckAll() Network: Yes - Https: Yes"));
    EXPECT_TRUE(QFile::exists(Data("Log/NoluNetwork.txt")));

    EXPECT_EQ(m_runner->Signal(index, SIGTERM), 0) << m_runner->ReadLog().toStdString();
    EXPECT_FALSE(HelperLeft());
}
