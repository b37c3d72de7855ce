// ctest: one process per case
// The real program, offscreen, in a demo HOME with the demo account's stored login, started
// with the demo room's code as its link: it signs in and joins by the code through the demo
// world's back end, logs into the room-server peer on its four channels, starts the table
// (which the peer then lays out with the world's items) after the home package's home showed,
// ends on SIGTERM with exit 0, and leaves none of the world's secrets in its log.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <csignal>
#include <functional>

namespace {
// Sign-in, join and the start of the table on a loaded machine.
constexpr int kJoinMs = 120000;

// Every wait is a bounded poll of another process's record or log.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = kJoinMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

class DemoProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseDeployment()) << m_world.ErrorText().toStdString();
    }

    QStringList BackendRequests()
    {
        QStringList out;
        for (const QJsonObject& r : m_world.Backend().Record()) {
            const QString endpoint = r.value(QStringLiteral("endpoint")).toString();
            if (endpoint != QLatin1String("logs")) out << endpoint;
        }
        return out;
    }
    // The room-server peer's logins (SERVER_ASK_CONNECT) with the demo user's join token:
    // channel -> the time of the first one.
    QHash<int, double> Logins()
    {
        const QString token = C_TDemoWorld::JoinToken();
        QHash<int, double> out;
        for (const QJsonObject& r : m_world.Rooms().Frames(42)) {
            const int channel = r.value(QStringLiteral("channel")).toInt();
            if (!token.isEmpty() && !out.contains(channel)
                && r.value(QStringLiteral("fields")).toObject().value(QStringLiteral("m_tokenBO")).toString() == token)
                out.insert(channel, r.value(QStringLiteral("t")).toDouble());
        }
        return out;
    }
    // The times of the client's END_INIT_TABLE frames.
    QList<double> EndsOfInit()
    {
        QList<double> out;
        for (const QJsonObject& r : m_world.Rooms().Frames(119)) out << r.value(QStringLiteral("t")).toDouble();
        return out;
    }

    C_TDemoWorld m_world;
};
}  // namespace

TEST_F(DemoProgram, SignsInJoinsTheDemoRoomByItsCodeAndKeepsTheSecretsOutOfTheLog)
{
    const QString home = TestSupport::HomeDir() + QStringLiteral("/demo-home");
    ASSERT_TRUE(m_world.PrepareHome(home, true)) << m_world.ErrorText().toStdString();
    C_TProgramRunner runner(home);
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
    const int program = runner.Start({QStringLiteral("qellan://?code=demo_room")});
    const auto context = [&] {
        return (BackendRequests().join(QStringLiteral(", ")) + QStringLiteral("\n") + runner.ReadLog().right(6000))
            .toStdString();
    };

    // The back end: the sign-in, then the code join of the link's code.
    ASSERT_TRUE(Eventually([&] { return BackendRequests().contains(QStringLiteral("rooms/sessioncodejoin")); })) << context();
    const QStringList requests = BackendRequests();
    EXPECT_GE(requests.indexOf(QStringLiteral("users/login")), 0) << context();
    EXPECT_LT(requests.indexOf(QStringLiteral("users/login")), requests.indexOf(QStringLiteral("rooms/sessioncodejoin")));
    const QList<QJsonObject> joins = m_world.Backend().Requests(QStringLiteral("rooms/sessioncodejoin"));
    ASSERT_FALSE(joins.isEmpty());
    EXPECT_EQ(joins.first().value(QStringLiteral("json")).toObject().value(QStringLiteral("code")).toString(),
              C_TDemoWorld::RoomCode());

    // The room-server peer: the four channels logged in with the join token, then the
    // client's end of the table's initialisation.
    const QSet<int> channels{TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile};
    ASSERT_TRUE(Eventually([&] {
        const QList<int> keys = Logins().keys();
        return QSet<int>(keys.begin(), keys.end()) == channels;
    })) << context();
    ASSERT_TRUE(Eventually([&] { return !EndsOfInit().isEmpty(); })) << context();
    const QHash<int, double> logins = Logins();
    for (auto it = logins.cbegin(); it != logins.cend(); ++it)
        EXPECT_LT(it.value(), EndsOfInit().first()) << "channel " << it.key();
    // The peer then lays the world's table out: the grey background and the two squares.
    QSet<quint32> ids;
    for (const C_TRoomServerPeer::S_TTableEntry& e : m_world.Rooms().Table().m_entries) ids.insert(e.m_id);
    EXPECT_TRUE(ids.contains(3355443) && ids.contains(3355444) && ids.contains(3355445)) << context();

    // The home package showed its home as the core started; the link's join takes over in
    // the same start, before any step hands the package the sign-in, so its join panel never
    // shows here. The window writes no home line of its own.
    EXPECT_TRUE(runner.WaitForLogLine(QStringLiteral("<SCRIPT> HOME > login panel"), kJoinMs)) << context();

    ASSERT_EQ(runner.Signal(program, SIGTERM), 0) << context();
    const QString log = runner.ReadLog();
    ASSERT_FALSE(log.isEmpty());
    for (const QString& secret : C_TDemoWorld::Secrets())
        EXPECT_FALSE(log.contains(secret)) << "the log holds " << secret.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("UI HOME"))) << context();
}
