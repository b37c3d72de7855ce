// The home-screen stand-in: the panels it shows for the login status events, the room list
// it fills from the back end's rooms, and the join from that list.
#include "c_tbackendpeer.h"
#include "c_tcreateaccountpanel.h"
#include "c_teventmanager.h"
#include "c_thomescreenstandin.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "tevent.h"
#include "tscripteventtypes.h"
#include "testsupport.h"
#include "tvantrelworld.h"
#include "c_tsharedbackendpeer.h"

#include <QBuffer>
#include <QImage>
#include <QListWidget>

namespace {
class VantrelHome : public VantrelWorld
{
protected:
    void Post(int type, int status = 0)
    {
        TEvent event(type);
        event.m_value = status;
        m_main->GetEventManager()->PostEvent(event);
    }
    C_THomeScreenStandIn* Home() { return m_window->GetHomeScreen(); }
    bool Shown(QWidget* w) const { return !w->isHidden(); }
};

// The room list filled from the fake back end's built-in rooms.
class VantrelHomeRooms : public VantrelHome
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    void SetUp() override
    {
        VantrelHome::SetUp();
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
    }
    void TearDown() override
    {
        VantrelHome::TearDown();
        C_TBackendPeer::RestoreDeployment();
    }
    static QByteArray Png(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
};
}  // namespace

TEST_F(VantrelHome, LoginStatusChoosesThePanels)
{
    QWidget* login = Admin().GetLoginPanel();
    QWidget* join = Admin().GetJoinPanel();
    QWidget* account = Admin().GetCreateAccountPanel();
    QWidget* rooms = Home()->GetRoomListPanel();
    TestSupport::TakeLogLines();

    Post(TScriptEvent::OnLoginStatusChanged, 2);
    EXPECT_TRUE(Shown(login));
    EXPECT_FALSE(Shown(join));
    EXPECT_FALSE(Shown(rooms));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "UI HOME > login panel"));

    Post(TScriptEvent::OnLoginStatusChanged, 1);
    EXPECT_FALSE(Shown(login));
    EXPECT_FALSE(Shown(account));
    EXPECT_TRUE(Shown(join));
    EXPECT_TRUE(Shown(rooms));
    const QStringList lines = TestSupport::TakeLogLines();
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, "UI HOME > join panel"));
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, "UI HOME > room list (0)"));

    Post(TScriptEvent::HideAll);
    EXPECT_FALSE(Shown(rooms));

    Post(TScriptEvent::ShowCreateAccount, 1);
    EXPECT_TRUE(Shown(account));
    EXPECT_FALSE(Shown(login));

    // The window's table end brings the signed-in home back only for a signed-in user.
    m_window->HideAllPanels();
    Message(TGuiMessage::CORE_ROOM_LEFT);
    EXPECT_FALSE(Shown(join));
    m_probe->LoggedIn() = true;
    Message(TGuiMessage::CORE_ROOM_LEFT);
    EXPECT_TRUE(Shown(join));
    EXPECT_TRUE(Shown(rooms));
}

TEST_F(VantrelHome, RoomListJoinsThroughTheWindow)
{
    QListWidget* list = Home()->GetRoomList();
    EXPECT_EQ(list->iconSize(), QSize(32, 32));
    EXPECT_EQ(Home()->GetRoomListPanel()->size(), QSize(260, 400));
    // A room from the list, as its activation hands it over.
    auto* item = new QListWidgetItem(QStringLiteral("demo_room"), list);
    item->setStatusTip(QStringLiteral("demo_room"));
    DropCommands();
    emit list->itemActivated(item);
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("0d000900") + "demo_room" + Hex("0000"));
}

// Each room of the back end's list as an entry: its name, its code as status tip, and its
// cached logo drawn at the list's 32 x 32 icon size whatever the logo's own size (the rooms'
// logos may be a few pixels wide); a room without a logo has no icon.
TEST_F(VantrelHomeRooms, TheListShowsEachRoomWithItsLogoAtTheIconSize)
{
    C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
    ASSERT_EQ(C_TNoluBE::Get()->ListRooms(), 0);
    const QList<s_TRoomInfo> rooms = C_TNoluBE::Get()->GetRooms();
    ASSERT_EQ(rooms.size(), 3);
    struct Logo
    {
        QSize size;
        QColor colour;
    };
    const QList<Logo> logos{{QSize(4, 4), QColor(20, 160, 90)}, {QSize(64, 48), QColor(200, 40, 40)}};
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    ASSERT_NE(cache, nullptr);
    for (int i = 0; i < logos.size(); ++i) {
        QImage logo(logos[i].size, QImage::Format_RGB32);
        logo.fill(logos[i].colour);
        ASSERT_TRUE(cache->StoreRoom(rooms[i].m_roomId, Png(logo), QStringLiteral("stamp")));
    }

    Post(TScriptEvent::OnLoginStatusChanged, 1);
    QListWidget* list = Home()->GetRoomList();
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < logos.size(); ++i) {
        SCOPED_TRACE(i);
        const QListWidgetItem* item = list->item(i);
        EXPECT_EQ(item->text(), rooms[i].m_name);
        EXPECT_EQ(item->statusTip(), rooms[i].m_meetingCode);
        const QImage drawn = item->icon().pixmap(list->iconSize()).toImage();
        // Kept in proportion: a wide logo fills the width.
        EXPECT_EQ(drawn.width(), 32);
        EXPECT_EQ(drawn.height(), logos[i].size.width() == logos[i].size.height() ? 32 : 24);
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), logos[i].colour.rgb());
        EXPECT_EQ(drawn.pixelColor(0, 0).rgb(), logos[i].colour.rgb());
    }
    EXPECT_TRUE(list->item(2)->icon().isNull());
}
