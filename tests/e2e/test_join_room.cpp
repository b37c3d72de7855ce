// ctest: one process per case
// ctest: cost 9
// The real program, in a fresh HOME and a fresh session, asked for a private package: the
// controller's meeting picks ann's own room 7, which she joins as a room with that package.
#include "c_tjoinworldtest.h"
#include "c_tprogramrunner.h"

#include <csignal>

namespace {

class JoinByRoom : public C_TJoinWorldTest
{
};

TEST_F(JoinByRoom, APrivatePackageJoinsTheOwnMeetingRoom)
{
    C_TProgramRunner runner(PrepareHome(QStringLiteral("ann"), QStringLiteral("ann@example.test"), QStringLiteral("Secret12")));
    const auto context = [&] {
        return (BackendRequests().join(QStringLiteral(", ")) + QStringLiteral("\n") + Tail(runner.ReadLog())).toStdString();
    };
    const int ann = runner.Start({QStringLiteral("Qellan://?privatepackage=") + Package()});

    ASSERT_TRUE(Eventually([&] { return LoginChannels(AnnToken()) == ChannelSet(AllChannels()); }, kJoinMs)) << context();
    for (int channel : MediaChannels())
        EXPECT_TRUE(Eventually([&] { return !m_servers.KeepAlives(channel, kAnn).isEmpty(); }, kMediaMs))
            << "channel " << channel << " " << context();
    ASSERT_EQ(runner.Signal(ann, SIGTERM), 0) << Tail(runner.ReadLog()).toStdString();

    // rooms/get for "7", then rooms/join of room 7 with the package.
    const QStringList requests = BackendRequests();
    const int join = static_cast<int>(requests.indexOf(QStringLiteral("rooms/join")));
    ASSERT_GE(join, 0) << context();
    const int get = static_cast<int>(requests.indexOf(QStringLiteral("rooms/get")));
    ASSERT_GE(get, 0) << context();
    EXPECT_LT(get, join);
    EXPECT_EQ(Bodies(QStringLiteral("rooms/get")).first().value(QStringLiteral("id")).toString(), QStringLiteral("7"));
    const QJsonObject body = Bodies(QStringLiteral("rooms/join")).first();
    EXPECT_EQ(body.value(QStringLiteral("room_id")).toString(), QStringLiteral("7"));
    EXPECT_EQ(body.value(QStringLiteral("package_key")).toString(), Package());
    EXPECT_TRUE(runner.ReadLog().contains(QStringLiteral("Joining room Room 7"))) << context();
    EXPECT_TRUE(HoldsNoSecret(runner.ReadLog()));
}

}  // namespace
