// ctest: one process per case
// The home-screen stand-in: the panels it shows for the login status events, the room list
// it fills from the back end's rooms, and the join from that list.
#include "c_tcreateaccountpanel.h"
#include "c_teventmanager.h"
#include "c_thomescreenstandin.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "tevent.h"
#include "tscripteventtypes.h"
#include "testsupport.h"
#include "tvantrelworld.h"

#include <QListWidget>

namespace {
class VantrelHome : public VantrelWorld
{
protected:
    void Post(int type, int status = 0)
    {
        TEvent event;
        event.m_type = type;
        event.m_int = status;
        m_main->GetEventManager()->PostEvent(event);
    }
    C_THomeScreenStandIn* Home() { return m_window->GetHomeScreen(); }
    bool Shown(QWidget* w) const { return !w->isHidden(); }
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
