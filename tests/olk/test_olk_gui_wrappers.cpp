// build: compile alone
// The methods the panel wrappers add to the common ones, on the real window: contact actions
// and look-ups, the tabs of the edit and right panels, the settings, rating and webcams
// requests, and the chat wrappers' command 72.
#include "c_tcalltracerecorder.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tcontactmanager.h"
#include "c_tcontactpanel.h"
#include "c_tcontactserver.h"
#include "c_teditpanel.h"
#include "c_tguichatprivatepanel.h"
#include "c_tguichatroompanel.h"
#include "c_tguiworld.h"
#include "c_trightpanel.h"
#include "c_tsettingspanel.h"
#include "tdeployment.h"
#include "vantrel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {
// Calls the panel wrappers' own methods from Lua and follows each request to where it ends: a
// recorded message, a traced call, a widget's state, the clipboard or the command queue. Cases
// start with the script root in the Lua global g, the contacts wrapper in cp and an empty trace.
// Those that look people up call SignIn first, which fills the contact server and the controller's
// contact manager. Scripts name users by hexadecimal text without a prefix, so 0x2c3d is '2c3d'.
constexpr quint64 kOwnId = 0x1a2b;
constexpr quint64 kContactId = 0x2c3d;
constexpr quint64 kSupportId = 0x5e;
constexpr quint64 kPseudoId = 0x77;

class GuiWrappers : public C_TGUIWorld
{
protected:
    void SetUp() override
    {
        C_TGUIWorld::SetUp();
        ASSERT_EQ(Run("g = OLK.GUI(); cp = g:GetContactsPanel()"), QString());
        // Cleared last, so that the exact call counts in the cases leave out the set-up's own
        // calls.
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        // Runs for every case, including those that never signed in, and before the base takes the
        // rest of the world down.
        C_TContactServer::Release(true);
        C_TGUIWorld::TearDown();
    }
    // The signed-in user ann (1a2b), her contact bob and the support contact, and a room
    // user's nick.
    void SignIn()
    {
        // The user's own id goes in as hexadecimal text, while the contacts below take theirs as
        // numbers. "CR-ann" is what the address look-up later gives for this user.
        C_TContactServer::CreateMyContactServer("CR-ann", 0x7f000001, {9200})->SetMyContact("ann", "1a2b");
        C_TContactManager* contacts = m_main->GetContactManager();
        ASSERT_NE(contacts, nullptr);
        C_TContactManager::S_TContact bob;
        bob.m_id = kContactId;
        bob.m_nick = QStringLiteral("bob");
        ASSERT_TRUE(contacts->AddContactRecord(QStringLiteral("bob@mail.example"), bob));
        C_TContactManager::S_TContact support;
        support.m_id = kSupportId;
        support.m_nick = QStringLiteral("Support");
        // Filed under the support contact's name, yet the address look-up answers with the
        // separate support e-mail.
        ASSERT_TRUE(contacts->AddContactRecord(QLatin1String(TDeployment::kSupportContact), support));
        // Only a nick is stored, with no contact record, so this user has a name but no address.
        contacts->SetUserNick(kPseudoId, QStringLiteral("Pseudo"));
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }
};
}  // namespace

TEST_F(GuiWrappers, ContactActionsAreMessagesTheWindowActsOn)
{
    ASSERT_EQ(Run("cp:EditContact('1f'); cp:DeleteContact('')"), QString());
    const QList<C_TRecordingAdminGUI::S_TCall> calls = m_recorder.Messages(TGuiMessage::CORE_CONTACT_ACTION);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].value, 0);
    // The text is the id, a semicolon and the action: 0 to edit, 1 to delete. An empty id
    // therefore gives ";1".
    EXPECT_EQ(calls[0].text, QStringLiteral("1f;0"));
    EXPECT_EQ(calls[1].value, 0);
    EXPECT_EQ(calls[1].text, QStringLiteral(";1"));
    // The first reached the contact panel (no address for 0x1f here); the second, with no id
    // before ";", did not.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TContactPanel::EditContact(,0)")), 1);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TContactPanel::EditContact(,1)")), 0);
    // The ids go on unchanged, even long ones.
    const QByteArray longId(1000, 'f');
    // A thousand digits fit no integer type, so the id can only have travelled as text.
    ASSERT_EQ(Run("cp:DeleteContact('" + longId + "')"), QString());
    EXPECT_EQ(m_recorder.Messages(TGuiMessage::CORE_CONTACT_ACTION).last().text, QString::fromLatin1(longId) + QStringLiteral(";1"));
    EXPECT_EQ(Lua().RunError("cp:InviteInRoom()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(Lua().RunError("cp:ClearChat()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
    // The check here is only that these calls raise no script error.
    ASSERT_EQ(Run("cp:InviteInRoom('1f'); cp:ClearChat('1f'); cp:SetHeaderVisible(true); cp:SetHeaderVisible(false)"), QString());
}

TEST_F(GuiWrappers, ContactLookUpsReadTheIdAsHexadecimal)
{
    SignIn();
    // Covers the user, a contact, a nick without a record and the support contact. Text that is
    // not hexadecimal and empty text both end as the unknown user with no address.
    const struct
    {
        const char* id;
        const char* nick;
        const char* email;
    } rows[] = {
        {"1a2b", "ann", "CR-ann"},
        {"2c3d", "bob", "bob@mail.example"},
        {"77", "Pseudo", ""},
        {"5e", "Support", TDeployment::kSupportEmail},
        {"zz", "Inconnu", ""},
        {"", "Inconnu", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Eval(QByteArray("cp:GetContactNick('") + row.id + "')"), QString::fromUtf8(row.nick)) << row.id;
        // Seeded before each copy, so an empty address is seen to overwrite the clipboard and not
        // merely to leave it alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Clipboard);
        ASSERT_EQ(Run(QByteArray("cp:CopyContactEmail('") + row.id + "')"), QString()) << row.id;
        EXPECT_EQ(Clipboard(), QString::fromUtf8(row.email)) << row.id;
    }
    // The support row compares the look-up with this same constant, so its actual text is pinned
    // here.
    EXPECT_EQ(QString::fromLatin1(TDeployment::kSupportEmail), QStringLiteral("support@qellan.example"));
}

TEST_F(GuiWrappers, DeleteHistoryClearsThatPrivateChat)
{
    SignIn();
    C_TChatManager* chats = m_main->GetChatManager();
    ASSERT_NE(chats, nullptr);
    C_TChatInstance* chat = chats->CreatePrivateChat(kContactId, QString(), false);
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(chats->GetPrivateChat(kContactId), chat);
    // Gives the history a line, so that finding it empty afterwards proves something.
    chat->GetHistory()->AddLine(0, kContactId, QStringLiteral("hello"), QDateTime::currentDateTime());
    ASSERT_FALSE(chat->GetHistory()->GetLines().isEmpty());
    int cleared = 0;
    // Counts the chat's own signal, which separates a real clear from a history that merely reads
    // as empty.
    QObject::connect(chat, &C_TChatInstance::Clear, [&cleared] { ++cleared; });
    // Not hexadecimal: user 0, no chat.
    ASSERT_EQ(Run("cp:DeleteHistory('zz')"), QString());
    EXPECT_EQ(cleared, 0);
    ASSERT_EQ(Run("cp:DeleteHistory('2c3d')"), QString());
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(chat->GetHistory()->GetLines().isEmpty());
}

TEST_F(GuiWrappers, ShowSettingsTurnsTheAdminStack)
{
    C_TContactPanel* panel = m_window->GetContactPanel();
    ASSERT_NE(panel->stackedAdmin, nullptr);
    ASSERT_EQ(Run("cp:ShowSettings()"), QString());
    ASSERT_NE(panel->stackedAdmin->currentWidget(), nullptr);
    EXPECT_EQ(panel->stackedAdmin->currentWidget()->objectName(), QStringLiteral("page_Settings"));
    // The panel is hidden with its window: both flags false.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("Vantrel::StartDevicePolling(false,false)")), 1);
}

TEST_F(GuiWrappers, EditPanelTabs)
{
    QTabWidget* tabs = m_window->GetEditPanel()->tabPackage;
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    const char* names[] = {"tabObject", "tabAdvanced", "tabCommon", "tabGlobal"};
    const char* titles[] = {"Objet", "Avancé", "Commun", "Global"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(titles[i]));
    }
    // Tabs count from zero, so 3 is the last of the four.
    ASSERT_EQ(Run("ep = g:GetEditPanel(); ep:SetActiveTab(3)"), QString());
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabGlobal"));
    EXPECT_EQ(Eval("ep:GetActiveTab()"), "3");
    // Each round goes back to 3 first, so a refused index reads as 3. The values are one past the
    // end, a negative, and 2147483648, one more than a signed 32-bit number holds. 'x' reads as 0,
    // which is a valid index, so the first tab opens.
    for (const char* tab : {"4", "-1", "2^31", "'x'"}) {
        ASSERT_EQ(Run(QByteArray("ep:SetActiveTab(3); ep:SetActiveTab(") + tab + ")"), QString()) << tab;
        // The QByteArray makes this a comparison of text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(Eval("ep:GetActiveTab()"), tab == QByteArray("'x'") ? "0" : "3") << tab;
    }
    // No "GiveFocus": Lua's own error for a missing method.
    EXPECT_TRUE(Lua().RunError("ep:GiveFocus()").contains(QStringLiteral("attempt to call method 'GiveFocus' (a nil value)")))
        << Lua().RunError("ep:GiveFocus()").toStdString();
}

TEST_F(GuiWrappers, RightPanelTabs)
{
    C_TRightPanel* panel = m_window->GetRightPanel();
    QTabWidget* tabs = panel->tabWidget;
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("WEBCAMS"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Tchat"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("QVR_Users_list"));
    // QTabWidget signals only a real change, so the panel starts on another tab than the one the
    // script picks.
    tabs->setCurrentIndex(0);
    TestSupport::TraceClear();
    ASSERT_EQ(Run("rp = g:GetRightPanel(); rp:SetActiveTab(1)"), QString());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRightPanel::OnTabChanged(1)")), 1);
    ASSERT_EQ(Run("rp:SetTabEnabled(2, false)"), QString());
    EXPECT_FALSE(tabs->isTabEnabled(2));
    EXPECT_TRUE(tabs->isTabEnabled(1));
    // With three tabs, 7, -1 and 3 are all out of range: no tab is disabled and the active one
    // stays 1.
    ASSERT_EQ(Run("rp:SetTabEnabled(2, true); rp:SetTabEnabled(7, false); rp:SetTabEnabled(-1, false); rp:SetActiveTab(3)"),
              QString());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(tabs->isTabEnabled(i)) << i;
    EXPECT_EQ(Eval("rp:GetActiveTab()"), "1");
    // The user's choice is what it reads when no script changed it.
    tabs->setCurrentIndex(2);
    EXPECT_EQ(Eval("rp:GetActiveTab()"), "2");
    EXPECT_EQ(Lua().RunError("rp:SetTabEnabled(1)"), QStringLiteral("Error number of arguments (given 1 -> expected 2)"));
}

TEST_F(GuiWrappers, SettingsRatingAndWebcamsRequests)
{
    C_TSettingsPanel* settings = m_window->GetSettingsPanel();
    m_window->resize(800, 600);
    m_window->show();
    settings->show();
    // Lets Qt finish the layout; until then the positions measured below would not be the real
    // ones.
    QApplication::processEvents();
    ASSERT_NE(settings->scrollArea, nullptr);
    QComboBox* combo = settings->StartWebcam->GetWidget();
    QWidget* viewport = settings->scrollArea->viewport();
    // True only when the whole combo box lies inside the viewport. With a viewport 500 high and a
    // box of 20, a top of 480 passes and 481 does not.
    const auto inView = [&] {
        const int top = combo->mapTo(viewport, QPoint(0, 0)).y();
        return top >= 0 && top + combo->height() <= viewport->height();
    };
    // The box must start out of view, or the scroll would prove nothing.
    ASSERT_FALSE(inView()) << combo->mapTo(viewport, QPoint(0, 0)).y() << " " << viewport->height();
    ASSERT_EQ(Run("sp = g:GetSettingsPanel(); sp:ScrollDown()"), QString());
    EXPECT_GT(settings->scrollArea->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inView()) << combo->mapTo(viewport, QPoint(0, 0)).y() << " " << combo->height() << " " << viewport->height();

    // The page number is passed on as given; the trace shows only that the call reached the panel.
    ASSERT_EQ(Run("sp:SetActivePage(99)"), QString());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TSettingsPanel::SetActivePage(99)")), 1);
    ASSERT_EQ(Run("g:GetRatingPanel():SendRating()"), QString());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRatingPanel::SendRating")), 1);
    ASSERT_EQ(Run("g:GetWebcamsPanel():Dedock()"), QString());
    const QList<C_TRecordingAdminGUI::S_TCall> dedock = m_recorder.Messages(TGuiMessage::CORE_TOGGLE_DEDOCK);
    ASSERT_EQ(dedock.size(), 1);
    EXPECT_EQ(dedock[0].value, 0);
    EXPECT_EQ(dedock[0].text, QString());
    ASSERT_EQ(Run("sm = g:GetSaveMeetingsPanel(); sm:EditSave(1); sm:DeleteSave(2); sm:CustomLoad()"), QString());
    EXPECT_EQ(Lua().RunError("sm:EditSave()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
}

// No root hands out the chat wrappers: native code drives them.
TEST_F(GuiWrappers, ChatWrappersQueueCommand72)
{
    // Empties the queue, so that the two commands counted below are the ones from this case.
    DropCommands();
    C_TGUIChatRoomPanel room;
    room.EnsureVisible();
    C_TGUIChatPrivatePanel chat;
    EXPECT_EQ(chat.GetUserId(), 0u);
    chat.SetUserId(0x1f);
    chat.EnsureVisible();
    // Neither ClearChat adds to the queue, which is why two commands are expected after four
    // calls.
    room.ClearChat();
    chat.ClearChat();
    const QList<QByteArray> commands = Commands();
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0], Hex("4800000000000000000000"));
    // 0x48 is 72, followed by a zero byte. The third byte is 01 for the private chat and 00 for
    // the room, and the last eight hold the user id with its lowest byte first, so 0x1f begins
    // with 1F.
    EXPECT_EQ(commands[1], Hex("4800011F00000000000000"));
    // The controller hands them back to the window as message 72.
    DropCommands();
    const QList<C_TRecordingAdminGUI::S_TCall> shown = m_recorder.Messages(TGuiMessage::CORE_SHOW_CHAT);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].value, 0);
    EXPECT_EQ(shown[1].value, 1);
    // In the message the id is hexadecimal text again, lower case and without padding, and the
    // value 1 marks the private chat.
    EXPECT_EQ(shown[1].text, QStringLiteral("1f"));
}
