// ctest: one process per case
// ctest: cost 21
// Bob's program joins ann's running session by the room's link: the back end's link join,
// bob's channels in slot 1, his keep-alives left unanswered so that his media channel stays
// on the TCP fallback, media to him by TCP reported on, and the ends: bob only leaves, ann
// as the owner ends the session before she leaves.
#include "c_tjoinworldtest.h"
#include "c_tprogramrunner.h"

#include <QHash>

#include <csignal>

namespace {

class JoinByLink : public C_TJoinWorldTest
{
protected:
    // The indexes of the records on one client connection: its frames of a type and its close.
    struct S_TOrder
    {
        int m_destroy = -1;
        int m_disconnect = -1;
        int m_close = -1;
    };
    QHash<int, S_TOrder> ClientOrder(quint64 user)
    {
        QHash<int, S_TOrder> out;
        QHash<int, int> channelOf;
        const QList<QJsonObject> records = m_servers.Records();
        for (int i = 0; i < records.size(); ++i) {
            const QJsonObject& r = records[i];
            const int client = r.value(QStringLiteral("client")).toInt(-1);
            const QString event = r.value(QStringLiteral("event")).toString();
            if (event == QLatin1String("frame") && r.value(QStringLiteral("user")).toString() == Dec(user)) {
                channelOf.insert(client, Channel(r));
                const int type = r.value(QStringLiteral("type")).toInt();
                if (type == 65 && out[client].m_destroy < 0) out[client].m_destroy = i;
                if (type == 63 && out[client].m_disconnect < 0) out[client].m_disconnect = i;
            } else if (event == QLatin1String("close") && channelOf.contains(client)) {
                out[client].m_close = i;
            }
        }
        return out;
    }
};

TEST_F(JoinByLink, BobJoinsAnnsSessionByLinkOnTheTcpFallbackAndTheSessionEndsWithItsOwner)
{
    C_TProgramRunner annRunner(PrepareHome(QStringLiteral("ann"), QStringLiteral("ann@example.test"), QStringLiteral("Secret12")));
    C_TProgramRunner bobRunner(PrepareHome(QStringLiteral("bob"), QStringLiteral("bob@example.test"), QStringLiteral("Secret34")));
    const auto context = [&] {
        return (BackendRequests().join(QStringLiteral(", ")) + QStringLiteral("\n--- ann\n") + Tail(annRunner.ReadLog())
                + QStringLiteral("\n--- bob\n") + Tail(bobRunner.ReadLog()))
            .toStdString();
    };
    const int ann = annRunner.Start({QStringLiteral("Qellan://?code=C7")});
    ASSERT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 118)) == ChannelSet(AllChannels()); }, kJoinMs)) << context();
    const quint64 session = m_servers.SessionId();
    ASSERT_NE(session, 0u);

    // Bob's keep-alives stay unanswered: his audio channel keeps to TCP.
    ASSERT_TRUE(m_servers.SetKeepAlive(kBob, C_TRoomServerPeer::E_TKeepAlive::Ignore));
    ASSERT_TRUE(m_backend.Reset());  // bob's requests alone from here on
    const int bob = bobRunner.Start({QStringLiteral("Qellan://?link=") + Link()});
    ASSERT_TRUE(Eventually([&] { return LoginChannels(BobToken()) == ChannelSet(AllChannels()); }, kJoinMs)) << context();
    EXPECT_TRUE(bobRunner.WaitForLogLine(QStringLiteral("Server logical start session"), kJoinMs)) << context();
    // SESSION_CONNECT to bob, slot 1.
    EXPECT_TRUE(Eventually(
        [&] {
            for (const QJsonObject& r : m_servers.Records())
                if (r.value(QStringLiteral("event")).toString() == QLatin1String("sent") && r.value(QStringLiteral("type")).toInt() == 44
                    && r.value(QStringLiteral("user")).toString() == Dec(kBob) && Channel(r) == TChannel::kLogical)
                    return Fields(r).value(QStringLiteral("slot_id")).toInt() == 1;
            return false;
        },
        kJoinMs));
    EXPECT_TRUE(Eventually([&] { return m_servers.KeepAlives(TChannel::kAudio, kBob).size() >= 2; }, kMediaMs)) << context();
    EXPECT_EQ(UdpAcks(kBob, TChannel::kAudio), 0);

    // Ann's stream to bob by TCP: his report on channel 1.
    ASSERT_EQ(SendNineteen(kBob, kAnn, false), 19) << m_servers.ErrorText().toStdString();
    QList<QJsonObject> reports;
    ASSERT_TRUE(Eventually(
        [&] {
            reports = Reports(kBob, kAnn, TChannel::kAudio);
            return !reports.isEmpty();
        },
        kMediaMs))
        << context();
    EXPECT_EQ(Fields(reports.first()).value(QStringLiteral("fraction_lost")).toInt(), 12);
    EXPECT_EQ(Fields(reports.first()).value(QStringLiteral("m_cumulative_lost")).toInt(), 1);
    EXPECT_EQ(Fields(reports.first()).value(QStringLiteral("highest_counter")).toInt(), 19);

    // The back end: the link join, then the room of the description's id; bob's events.
    const QStringList requests = BackendRequests();
    const int linkJoin = static_cast<int>(requests.indexOf(QStringLiteral("rooms/linkjoin")));
    ASSERT_GE(linkJoin, 0) << context();
    const QList<QJsonObject> linkBodies = Bodies(QStringLiteral("rooms/linkjoin"));
    ASSERT_FALSE(linkBodies.isEmpty());
    EXPECT_EQ(linkBodies[0].value(QStringLiteral("link")).toString(), Link());
    EXPECT_GT(static_cast<int>(requests.indexOf(QStringLiteral("rooms/get"), linkJoin)), linkJoin);
    ASSERT_FALSE(Bodies(QStringLiteral("rooms/get")).isEmpty());
    EXPECT_EQ(Bodies(QStringLiteral("rooms/get")).last().value(QStringLiteral("id")).toString(), QStringLiteral("7"));
    EXPECT_TRUE(Eventually(
        [&] {
            const QStringList events = LogEntries(QStringLiteral("u2"));
            return events.contains(QStringLiteral("SESSION=") + Hex(session)) && events.contains(QStringLiteral("NB_CONNECTED_USER=2"));
        },
        kMediaMs))
        << LogEntries(QStringLiteral("u2")).join(", ").toStdString();

    // Bob leaves: SESSION_ASK_DISCONNECT with the session id on each of his channels, and no
    // SESSION_ASK_DESTROY from him.
    ASSERT_EQ(bobRunner.Signal(bob, SIGTERM), 0) << Tail(bobRunner.ReadLog()).toStdString();
    EXPECT_TRUE(Eventually([&] { return Channels(FramesOf(kBob, 63)) == ChannelSet(AllChannels()); }, kJoinMs)) << context();
    for (const QJsonObject& r : FramesOf(kBob, 63))
        EXPECT_EQ(C_TRoomServerPeer::RecordU64(Fields(r).value(QStringLiteral("session_id"))), session);
    EXPECT_TRUE(FramesOf(kBob, 65).isEmpty());

    // Ann, the owner, ends the session on each channel before she leaves it, then closes.
    ASSERT_EQ(annRunner.Signal(ann, SIGTERM), 0) << Tail(annRunner.ReadLog()).toStdString();
    EXPECT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 63)) == ChannelSet(AllChannels()); }, kJoinMs)) << context();
    EXPECT_EQ(Channels(FramesOf(kAnn, 65)), ChannelSet(AllChannels()));
    EXPECT_TRUE(Eventually(
        [&] {
            int closed = 0;
            for (const S_TOrder& o : ClientOrder(kAnn)) closed += o.m_close >= 0 ? 1 : 0;
            return closed >= 4;
        },
        kJoinMs));
    for (const S_TOrder& order : ClientOrder(kAnn)) {
        if (order.m_disconnect < 0) continue;  // an earlier connection of the same channel
        EXPECT_GE(order.m_destroy, 0);
        EXPECT_LT(order.m_destroy, order.m_disconnect);
        EXPECT_LT(order.m_disconnect, order.m_close);
    }

    EXPECT_TRUE(HoldsNoSecret(annRunner.ReadLog()));
    EXPECT_TRUE(HoldsNoSecret(bobRunner.ReadLog()));
}

}  // namespace
