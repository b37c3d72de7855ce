// ctest: one process per case
// ctest: cost 13
// The real program signs in as ann and joins room 7 by its meeting code: the back end's
// code join and room record, the four channels logged into the room-server peer, the table
// started, the master's confidential room sent back, the media channels' keep-alives
// answered by datagram, and media from the peer by UDP reported on after the 2000 ms period.
#include "c_tjoinworldtest.h"
#include "c_tprogramrunner.h"

#include <csignal>

namespace {

class JoinByCode : public C_TJoinWorldTest
{
};

TEST_F(JoinByCode, TheProgramJoinsByCodeAndItsMediaChannelsGoOverUdp)
{
    const QString home = PrepareHome(QStringLiteral("ann"), QStringLiteral("ann@example.test"), QStringLiteral("Secret12"),
                                     {{40, QStringLiteral("1")}});
    C_TProgramRunner runner(home);
    const int ann = runner.Start({QStringLiteral("Qellan://?code=C7")});
    const auto context = [&] {
        return (BackendRequests().join(QStringLiteral(", ")) + QStringLiteral("\n") + Tail(runner.ReadLog())).toStdString();
    };

    ASSERT_TRUE(Eventually([&] { return LoginChannels(AnnToken()) == ChannelSet(AllChannels()); }, kJoinMs)) << context();
    // The creator's table: its end of the initialisation on 0 and 4, every channel in the table.
    EXPECT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 118)) == ChannelSet(AllChannels()); }, kJoinMs)) << context();
    EXPECT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 119)) == QSet<int>({0, 4}); }, kJoinMs)) << context();
    // Option 40: the master's room is confidential, on every channel.
    EXPECT_TRUE(Eventually(
        [&] {
            return Channels(FramesOf(kAnn, 81, [](const QJsonObject& r) {
                       return Fields(r).value(QStringLiteral("m_roomConfidential")).toBool();
                   })) == ChannelSet(AllChannels());
        },
        kJoinMs))
        << context();

    // Keep-alives on both media channels, from ann, with the session's id once it exists;
    // the peer answers them by datagram.
    const quint64 session = m_servers.SessionId();
    ASSERT_NE(session, 0u);
    for (int channel : MediaChannels()) {
        EXPECT_TRUE(Eventually([&] { return !SessionKeepAlives(kAnn, channel, session).isEmpty(); }, kMediaMs))
            << "channel " << channel << " " << context();
        EXPECT_TRUE(Eventually([&] { return UdpAcks(kAnn, channel) > 0; }, kMediaMs)) << "channel " << channel;
    }
    for (const QJsonObject& r : m_servers.KeepAlives())
        EXPECT_EQ(r.value(QStringLiteral("length")).toInt(), 31) << QJsonDocument(r).toJson().toStdString();

    // Nineteen sound buffers of bob's stream by datagram, one lost: ann's report comes after
    // the 2000 ms period, on channel 1, about bob's stream.
    ASSERT_EQ(SendNineteen(kAnn, kBob, true), 19) << m_servers.ErrorText().toStdString();
    const double sent = LastMediaSentTime();
    QList<QJsonObject> reports;
    ASSERT_TRUE(Eventually(
        [&] {
            reports = Reports(kAnn, kBob, TChannel::kAudio);
            return !reports.isEmpty();
        },
        kMediaMs))
        << context();
    const QJsonObject report = Fields(reports.first());
    EXPECT_EQ(report.value(QStringLiteral("fraction_lost")).toInt(), 12);
    EXPECT_EQ(report.value(QStringLiteral("m_cumulative_lost")).toInt(), 1);
    EXPECT_EQ(report.value(QStringLiteral("highest_counter")).toInt(), 19);
    EXPECT_GT(reports.first().value(QStringLiteral("t")).toDouble() - sent, 2000.0);

    // The server's exclusion from receiving audio, by datagram.
    ASSERT_TRUE(m_servers.SendLimit(kAnn, TChannel::kAudio, 1, -1.0, true)) << m_servers.ErrorText().toStdString();
    EXPECT_TRUE(runner.WaitForLogLine(QStringLiteral("Exclude by server for receiving audio"), kMediaMs)) << context();

    ASSERT_EQ(runner.Signal(ann, SIGTERM), 0) << Tail(runner.ReadLog()).toStdString();

    // The back end: after the sign-in, one code join, then the room of the description's id.
    const QStringList requests = BackendRequests();
    const int codeJoin = static_cast<int>(requests.indexOf(QStringLiteral("rooms/sessioncodejoin")));
    ASSERT_GE(codeJoin, 0) << context();
    EXPECT_GT(codeJoin, static_cast<int>(requests.indexOf(QStringLiteral("users/login"))));
    // The first join of a fresh HOME fetches the room's package, then asks for the code again.
    EXPECT_EQ(requests.count(QStringLiteral("rooms/sessioncodejoin")), 2);
    const QList<QJsonObject> codeBodies = Bodies(QStringLiteral("rooms/sessioncodejoin"));
    ASSERT_EQ(codeBodies.size(), 2);
    for (const QJsonObject& body : codeBodies) EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("C7"));
    QStringList roomGets;
    for (const QJsonObject& body : Bodies(QStringLiteral("rooms/get"))) roomGets << body.value(QStringLiteral("id")).toString();
    EXPECT_EQ(roomGets, QStringList{QStringLiteral("7")});
    EXPECT_GT(static_cast<int>(requests.indexOf(QStringLiteral("rooms/get"))), codeJoin);
    const QStringList events = LogEntries(QStringLiteral("u1"));
    EXPECT_TRUE(events.contains(QStringLiteral("NB_CONNECTED_USER=1"))) << events.join(", ").toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("ALLOW_SAVE=FALSE"))) << events.join(", ").toStdString();

    const QString log = runner.ReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Connected on logical server")));
    EXPECT_TRUE(InOrder(log, {QStringLiteral("C_TRoomConnector::JoinTheRoom()"), QStringLiteral("C_TRoomConnector::Step1_UpdateRoomInfo()"),
                              QStringLiteral("C_TRoomConnector::Step2_MakeJoinRequest()"),
                              QStringLiteral("C_TRoomConnector::Step4_UpdateThePackage()"),
                              QStringLiteral("C_TRoomConnector::Step5_SetupBeforeStartSession()"),
                              QStringLiteral("C_TRoomConnector::Step6_ConnectToSession()"),
                              QStringLiteral("C_TMeeting::Step7_AuthenticateToSession()")}));
    EXPECT_TRUE(HoldsNoSecret(log));
}

}  // namespace
