// ctest: one process per case
// ctest: cost 11
// Two join drivers in one room: A is ann, who creates the session by code; B is bob, who
// joins it by link. Each sees both users in the room and in the session items, both read the
// room's user list, a zone change and a speaker reach the other, and a user who leaves keeps
// his object in the other's room.
#include "c_tjoindriverprocess.h"
#include "c_tjoinworldtest.h"
#include "tguimessagecodes.h"

namespace {

constexpr qint32 kUserListMessage = TGuiMessage::CORE_SLOT_NAMES;

class JoinDrivers : public C_TJoinWorldTest
{
protected:
    static std::string Text(const QJsonObject& object) { return QJsonDocument(object).toJson().toStdString(); }
};

TEST_F(JoinDrivers, TwoClientsSeeEachOtherAsUsersOfTheRoom)
{
    C_TJoinDriverProcess a;
    C_TJoinDriverProcess b;
    const QString annHome = PrepareHome(QStringLiteral("ann"), QStringLiteral("ann@example.test"), QStringLiteral("Secret12"));
    const QString bobHome = PrepareHome(QStringLiteral("bob"), QStringLiteral("bob@example.test"), QStringLiteral("Secret34"));
    ASSERT_TRUE(a.Start(annHome, QStringLiteral("Qellan://?code=C7"))) << a.ErrorText().toStdString();
    ASSERT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 118)) == ChannelSet(AllChannels()); }, kJoinMs))
        << Tail(a.ReadLog()).toStdString();
    ASSERT_TRUE(b.Start(bobHome, QStringLiteral("Qellan://?link=") + Link())) << b.ErrorText().toStdString();

    for (C_TJoinDriverProcess* driver : {&a, &b}) {
        QJsonObject room;
        ASSERT_TRUE(Eventually(
            [&] {
                room = driver->Room();
                return BothIn(room);
            },
            kJoinMs))
            << Text(room) << Tail(driver->ReadLog()).toStdString();
        const QJsonObject annSlot = Slot(room, Hex(kAnn));
        const QJsonObject bobSlot = Slot(room, Hex(kBob));
        EXPECT_EQ(annSlot.value(QStringLiteral("name")).toString(), QStringLiteral("ann"));
        EXPECT_EQ(bobSlot.value(QStringLiteral("name")).toString(), QStringLiteral("bob"));
        EXPECT_TRUE(annSlot.value(QStringLiteral("owner")).toBool());
        EXPECT_TRUE(annSlot.value(QStringLiteral("master")).toBool());
        EXPECT_FALSE(bobSlot.value(QStringLiteral("owner")).toBool());
        EXPECT_FALSE(bobSlot.value(QStringLiteral("master")).toBool());
        EXPECT_EQ(room.value(QStringLiteral("owner")).toString(), Hex(kAnn));
        // User items 100 and 101: slots 0 and 1.
        for (const QJsonObject& user : {annSlot, bobSlot}) {
            const QJsonObject item = user.value(QStringLiteral("item")).toObject();
            EXPECT_EQ(item.value(QStringLiteral("60")).toString(), user.value(QStringLiteral("id")).toString()) << Text(user);
            EXPECT_EQ(item.value(QStringLiteral("61")).toString(), user.value(QStringLiteral("name")).toString()) << Text(user);
            EXPECT_EQ(item.value(QStringLiteral("36")).toInt(), 3) << Text(user);
        }
        EXPECT_EQ(annSlot.value(QStringLiteral("slot")).toInt(), 0);
        EXPECT_EQ(bobSlot.value(QStringLiteral("slot")).toInt(), 1);
    }

    // One more description: each window's user list names ann, then bob.
    a.Gui();
    b.Gui();
    ASSERT_TRUE(m_servers.Describe());
    for (C_TJoinDriverProcess* driver : {&a, &b})
        EXPECT_TRUE(Eventually(
            [&] { return driver->LastGuiText(kUserListMessage).startsWith(QStringLiteral("ann#|:|~bob#|:|~")); }, kMediaMs))
            << driver->LastGuiText(kUserListMessage).toStdString();

    // A's zone reaches B.
    ASSERT_TRUE(a.Zone(3));
    EXPECT_TRUE(Eventually([&] { return Slot(b.Room(), Hex(kAnn)).value(QStringLiteral("action_zone")).toInt() == 3; }, kMediaMs))
        << Text(b.Room());

    // A speaks by datagram once its UDP is confirmed; the peer relays to B, who marks A as
    // speaking and reports on A's stream.
    ASSERT_TRUE(m_servers.SetRelay(true));
    ASSERT_TRUE(Eventually([&] { return UdpAcks(kAnn, TChannel::kAudio) > 0; }, kMediaMs));
    EXPECT_EQ(a.Sound(5), 5);
    EXPECT_TRUE(Eventually([&] { return Slot(b.Room(), Hex(kAnn)).value(QStringLiteral("speaking_since")).toDouble() != 0; },
                           kMediaMs))
        << Text(b.Room());
    EXPECT_TRUE(Eventually([&] { return !Reports(kBob, kAnn, TChannel::kAudio).isEmpty(); }, kMediaMs));

    // B leaves; A keeps B's object, its slot free again.
    EXPECT_EQ(b.Quit(), 0);
    EXPECT_TRUE(Eventually([&] { return Slot(a.Room(), Hex(kBob)).value(QStringLiteral("status")).toInt() == 1; }, kJoinMs))
        << Text(a.Room());
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_TRUE(HoldsNoSecret(a.ReadLog()));
    EXPECT_TRUE(HoldsNoSecret(b.ReadLog()));
}

}  // namespace
