// The login, account, room-creation and join slots: the commands they queue, byte for byte,
// and the pages, panels and titles of a table's start and end.
#include "c_tcalltracerecorder.h"
#include "c_tchatmanager.h"
#include "c_tchatpanel.h"
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_tdesktoprecorder.h"
#include "c_teventmanager.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_trightpanel.h"
#include "c_troomprobe.h"
#include "c_tsavepanel.h"
#include "c_ttimedmessagebox.h"
#include "tdeployment.h"
#include "tguicommandbuilder.h"
#include "tscripteventtypes.h"
#include "testsupport.h"
#include "tvantrelworld.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {
// Drives the window's slots and panel widgets, then compares the queued commands with exact bytes.
// The fixture starts each window test with an empty command queue, and tests that act more than
// once drop the queue in between, so a count of 1 belongs to the last action alone. Table starts
// and ends are played in through Message(), after which pages, titles, fields and the call trace
// are read back. The command builder's own test stands apart and needs no window.
class VantrelFlow : public VantrelWorld
{
protected:
    // The base set-up has to run first, since the probe and the window are used right after it.
    // Commands queued during that set-up are dropped, or the tests' exact counts would include
    // them.
    void SetUp() override
    {
        VantrelWorld::SetUp();
        DropCommands();
        m_probe->Started() = true;
        // The window counts as started: its 100 ms start timer would otherwise start the
        // controller (and its network check) whenever a slow step lets the timer fire.
        m_probe->StartTimer().stop();
    }
    Ui_LoginPanel& Login() { return Admin().GetLoginPanel()->GetUi(); }
    Ui_CreateAccountPanel& Account() { return Admin().GetCreateAccountPanel()->GetUi(); }
    QLineEdit* Code() { return Admin().GetJoinPanel()->GetUi().m_codeEdit->GetWidget(); }
    // The search covers the window's whole child tree, so a box left from an earlier step of the
    // same test is counted too.
    QList<C_TTimedMessageBox*> Boxes() const { return m_window->findChildren<C_TTimedMessageBox*>(); }
    // The page the stacked widget really shows, as opposed to the page last asked for, which
    // m_probe->RequestedPage() gives.
    int Page() const { return C_TVantrelProbe(*m_window).Ui().stackedWidgetTable->currentIndex(); }
};
}  // namespace

TEST(GuiCommandBuilder, TextFieldsNeverWrapTheirCount)
{
    // Command 13 is 0d 00, low byte first, then the count 03 00 and "abc". The null string still
    // writes its count, 00 00, so the fields after it keep their place.
    EXPECT_EQ(TGuiCommandBuilder(13).Text(QStringLiteral("abc")).Text(QString()).Bytes(), QByteArray::fromHex("0d0003006162630000"));
    // 32767 three-byte characters: cut at the last whole character within 65535 bytes.
    const QString euros(32767, QChar(0x20AC));
    // The text needs 32767 x 3 = 98301 bytes. A 16-bit count would wrap to 32765 while the bytes
    // ran on, so the text itself must be cut: 65535 / 3 = 21845 characters fit exactly. The flag
    // behind it shows that the next field still follows directly.
    const QByteArray bytes = TGuiCommandBuilder(5).Text(euros).Flag(true).Bytes();
    ASSERT_EQ(bytes.size(), 2 + 2 + 65535 + 1);
    EXPECT_EQ(bytes.mid(2, 2), QByteArray::fromHex("ffff"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(4, 65535)), QString(21845, QChar(0x20AC)));
    EXPECT_EQ(bytes.back(), char(1));
    // Two-byte characters: 65535 is odd, so the last one that fits ends at 65534.
    const QByteArray two = TGuiCommandBuilder::Utf8Within(QString(40000, QChar(0xE9)), 65535);
    // 40000 characters need 80000 bytes. Byte 65535 would be the first half of a character, so the
    // cut falls back to 32767 x 2 = 65534.
    EXPECT_EQ(two.size(), 65534);
    EXPECT_EQ(QString::fromUtf8(two), QString(32767, QChar(0xE9)));
    // A four-byte character is kept whole or dropped whole.
    const QString emoji = QString::fromUtf8("\360\237\230\200");
    // "ab" leaves 3 of the 5 bytes, too few for the four-byte character; with a limit of 6 it just
    // fits.
    EXPECT_EQ(TGuiCommandBuilder::Utf8Within(QStringLiteral("ab") + emoji, 5), QByteArray("ab"));
    EXPECT_EQ(TGuiCommandBuilder::Utf8Within(QStringLiteral("ab") + emoji, 6), (QStringLiteral("ab") + emoji).toUtf8());
}

TEST_F(VantrelFlow, LoginQueuesTheTrimmedAddressAndTheExactPassword)
{
    Admin().GetLoginPanel()->ShowPasswordStep();
    Login().m_email->setText("  USER@Example.COM ");
    Login().m_mdp->setText("pw");
    Login().m_rememberMe->setChecked(true);
    Login().m_accountLogin->click();
    ASSERT_EQ(Commands().size(), 1);
    // The count 10 00 is 16, the length of the address without its outer spaces and with its case
    // kept. Then come 02 00 and "pw", and the final 01 is the ticked remember box.
    EXPECT_EQ(Commands().first(), Hex("05001000") + "USER@Example.COM" + Hex("0200707701"));
    EXPECT_EQ(m_probe->RequestedPage(), 5);
    EXPECT_EQ(Page(), 5);
    // With the button disabled, a second click cannot queue another login while this one is
    // pending.
    EXPECT_FALSE(Login().m_accountLogin->isEnabled());
    EXPECT_FALSE(Login().m_mdp->isEnabled());
}

TEST_F(VantrelFlow, LoginChecksTheAddressAndTheStep)
{
    Admin().GetLoginPanel()->ShowPasswordStep();
    Admin().GetLoginPanel()->show();
    // A one-letter ending and an ending with a digit are refused, outer spaces are tolerated, and
    // two addresses split by a line break do not pass on the strength of either one.
    const QList<QPair<QString, bool>> addresses = {{"a@b.c", false},       {"a@b.co", true},  {"no-at.example", false},
                                                   {"x@y.z1", false},      {" A.B@C.DE ", true}, {"", false},
                                                   {"a@b.c\nd@e.fg", false}};
    for (const auto& [address, valid] : addresses) {
        DropCommands();
        Login().m_email->setText(address);
        Login().m_mdp->setEnabled(true);
        Login().m_accountLogin->setEnabled(true);
        Login().m_accountLogin->click();
        EXPECT_EQ(Commands().size(), valid ? 1 : 0) << address.toStdString();
        if (!valid) {
            EXPECT_EQ(Login().m_errorLogin->text(), "Votre email est invalide") << address.toStdString();
        }
    }
    // In the e-mail step a valid address goes to the existence check and queues nothing.
    DropCommands();
    Admin().GetLoginPanel()->ShowEmailStep();
    Login().m_email->setText("a@b.co");
    Login().m_accountLogin->click();
    EXPECT_TRUE(Commands().isEmpty());
}

TEST_F(VantrelFlow, LongPasswordIsCutAtACharacterAndTheRememberByteStays)
{
    Admin().GetLoginPanel()->ShowPasswordStep();
    Login().m_email->setText("a@b.co");
    // The limit is raised first, because setText() would otherwise cut the password to whatever
    // length the field allows and the command's own cut would go untested.
    Login().m_mdp->setMaxLength(32767);
    Login().m_mdp->setText(QString(32767, QChar(0x20AC)));
    Login().m_rememberMe->setChecked(false);
    Login().m_accountLogin->click();
    ASSERT_EQ(Commands().size(), 1);
    const QByteArray command = Commands().first();
    const QByteArray head = Hex("0500") + Field("a@b.co");
    ASSERT_EQ(command.left(head.size()), head);
    EXPECT_EQ(command.mid(head.size(), 2), Hex("ffff"));
    // The head is 2 + 2 + 6 = 10 bytes, so the command has 10 + 2 + 65535 + 1 = 65548. The last
    // byte must be the unticked remember box, not a piece of the password.
    EXPECT_EQ(command.size(), head.size() + 2 + 65535 + 1);
    EXPECT_EQ(command.back(), char(0));
}

TEST_F(VantrelFlow, PasswordReset)
{
    Login().m_email->setText("a@b.co");
    // Emitting the label's signal stands for a click on its link. The reset command carries the
    // address alone: code 1b 00, count 06 00, then the six bytes.
    emit Login().label_mdp_forgot->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("1b000600") + "a@b.co");
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->windowTitle(), QString::fromUtf8("Qellan - Mot de passe oubli\303\251"));
    EXPECT_EQ(Boxes().first()->GetTimeout(), 86400);

    DropCommands();
    Login().m_email->setText("bad");
    emit Login().label_mdp_forgot->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(Commands().isEmpty());
    EXPECT_EQ(Login().m_errorLogin->text(), "Votre email est invalide");
}

TEST_F(VantrelFlow, AccountCreation)
{
    Ui_CreateAccountPanel& a = Account();
    a.m_email->setText(" new@example.test ");
    a.m_pseudo->setText(" Nick ");
    a.m_firstname->setText("First");
    a.m_lastname->setText("Last");
    a.m_company->setText("Co");
    a.m_phone->setMaxLength(100);
    // Forty digits pass the widened field, but the command below expects 30, so the slot does its
    // own cut and does not rely on the widget's limit.
    a.m_phone->setText(QString(40, QLatin1Char('7')));
    // The outer spaces are part of the password and must reach the command, unlike those around
    // the address and the nickname.
    a.m_mdp->setText(" Secret1 ");
    a.m_confirm->setText(" Secret1 ");

    a.m_acceptTOS->setChecked(false);
    m_window->accountOKClick();
    EXPECT_TRUE(Commands().isEmpty());

    a.m_acceptTOS->setChecked(true);
    m_window->accountOKClick();
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("0600") + Field("new@example.test") + Field("Nick") + Field("First") +
                                      Field("Last") + Field("Co") + Field(QString(30, QLatin1Char('7'))) +
                                      Field(" Secret1 ") + Field(" Secret1 "));
    EXPECT_EQ(Page(), 5);
    // After the request the login panel stands at its password step, ready for the new account.
    EXPECT_FALSE(Admin().GetLoginPanel()->IsEmailStep());

    DropCommands();
    a.m_confirm->setText("Other");
    m_window->accountOKClick();
    EXPECT_TRUE(Commands().isEmpty());
    EXPECT_EQ(a.m_errorCreate->text(), QString::fromUtf8("Vos mots de passe sont diff\303\251rents"));
    // The passwords match again, so the bad address is the only thing left to refuse and the error
    // text must change to name it.
    a.m_confirm->setText(" Secret1 ");
    a.m_email->setText("bad");
    m_window->accountOKClick();
    EXPECT_TRUE(Commands().isEmpty());
    EXPECT_EQ(a.m_errorCreate->text(), "Votre email est invalide");
}

TEST_F(VantrelFlow, JoinCommandsAreLowerCasedTrimmedUtf8)
{
    // The count is in UTF-8 bytes, not characters: "salle-" is 6 and the accented letter 2, which
    // gives 08 00 for 7 characters. The closing 00 00 is an empty second text.
    const QList<QPair<QString, QByteArray>> codes = {
        {" ABC ", Hex("0d0003006162630000")},
        {QString::fromUtf8("Salle-\303\251"), Hex("0d000800") + QByteArray("salle-\303\251") + Hex("0000")}};
    for (const auto& [typed, bytes] : codes) {
        DropCommands();
        Code()->setText(typed);
        Admin().GetJoinPanel()->GetUi().m_joinBtn->click();
        ASSERT_EQ(Commands().size(), 1) << typed.toStdString();
        EXPECT_EQ(Commands().first(), bytes);
        EXPECT_EQ(Page(), 5);
        EXPECT_FALSE(Admin().GetSavePanel()->treeHistoric->isEnabled());
    }
}

TEST_F(VantrelFlow, JoinRefusesNothingButQueuesNothingWithoutACode)
{
    Code()->clear();
    Admin().GetJoinPanel()->show();
    m_window->JoinClick();
    EXPECT_TRUE(Commands().isEmpty());
    QLabel* error = Admin().GetJoinPanel()->GetUi().error_label;
    EXPECT_EQ(error->text(), "Veuillez entrer le code de la salle.");

    // Inside a table even a valid code queues nothing. The flag is reset afterwards so that the
    // joins below are not held back by it.
    m_probe->InTable() = true;
    Code()->setText("abc");
    m_window->JoinClick();
    EXPECT_TRUE(Commands().isEmpty());
    m_probe->InTable() = false;

    // With no room, code or other text, JoinRoom() still queues a command: the bare code 0a 00
    // without fields.
    m_window->JoinRoom(QString(), QString(), QString());
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("0a00"));

    DropCommands();
    QListWidgetItem item(QStringLiteral("Demo room"));
    // The list item carries its code in the status tip. The command must hold "demo_room", not the
    // visible "Demo room".
    item.setStatusTip(QStringLiteral("demo_room"));
    m_window->itemDoubleClicked(&item);
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("0d000900") + "demo_room" + Hex("0000"));
}

TEST_F(VantrelFlow, LoadingTextFollowsTheSignInAndTheRoom)
{
    struct S_TCase
    {
        bool loggedIn;
        bool reconnecting;
        QString room;
        const char* text;
    };
    // The order of precedence shows here: while signed out, even the demo room gets the plain
    // connection text, and a reconnection has its own text. The availability text needs a
    // signed-in user and the demo room together.
    const QList<S_TCase> cases = {
        {false, false, "demo_room", "Connexion en cours..."},
        {true, true, "x", "RECONNECTION"},
        {true, false, "demo_room", "Veuillez patienter, nous v\303\251rifions la disponibilit\303\251 de la salle"},
        {true, false, "other", "Connexion en cours..."},
    };
    for (const S_TCase& c : cases) {
        m_probe->LoggedIn() = c.loggedIn;
        m_probe->Reconnecting() = c.reconnecting;
        m_window->JoinRoom(c.room, QString(), QString());
        EXPECT_EQ(C_TVantrelProbe(*m_window).Ui().labelLoading->text(), QString::fromUtf8(c.text)) << c.room.toStdString();
    }
    // Code 68 overwrites the room text with a meeting name, which is no longer the demo room.
    m_probe->LoggedIn() = true;
    m_probe->Reconnecting() = false;
    Message(TGuiMessage::CORE_RENAME_MEETING, 0, QStringLiteral("Demo_room"));
    // Leaving page 5 and coming back shows the loading page anew, so its label is checked against
    // the renamed room.
    m_window->ShowCentralPage(6);
    m_window->ShowCentralPage(5);
    EXPECT_EQ(C_TVantrelProbe(*m_window).Ui().labelLoading->text(), "Connexion en cours...");
}

TEST_F(VantrelFlow, SmallSlots)
{
    C_TVantrelProbe(*m_window).Ui().m_roomCreateName->setEnabled(true);
    // Two characters are too few for a room name; the third enables the button.
    C_TVantrelProbe(*m_window).Ui().m_roomCreateName->setText("ab");
    EXPECT_FALSE(C_TVantrelProbe(*m_window).Ui().m_createRoomOK->isEnabled());
    C_TVantrelProbe(*m_window).Ui().m_roomCreateName->setText("abc");
    EXPECT_TRUE(C_TVantrelProbe(*m_window).Ui().m_createRoomOK->isEnabled());

    emit Login().labelCreateAccount->linkActivated(QStringLiteral("#"));
    const QList<TEvent> posted = m_main->GetEventManager()->GetPosted();
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().m_type, TScriptEvent::ShowCreateAccount);
    EXPECT_TRUE(posted.last().m_flag);

    emit Admin().GetContactPanel()->m_infoLabel->linkActivated(QStringLiteral("#"));
    // The count also proves that the account link above only posted an event and queued no
    // command.
    ASSERT_EQ(Commands().size(), 1);
    EXPECT_EQ(Commands().first(), Hex("1c00"));
    EXPECT_EQ(Boxes().size(), 1);

    Account().m_acceptTOS->setEnabled(false);
    {
        // The recorder lives for this block only and catches the address the link opens.
        C_TDesktopRecorder desktop;
        emit Account().label_cgu->linkActivated(QStringLiteral("#"));
        ASSERT_EQ(desktop.m_urls.size(), 1);
        EXPECT_EQ(desktop.m_urls.first(), QUrl(QString::fromLatin1(TDeployment::kLegalNoticeUrl)));
    }
    // The box was disabled above, so following the legal notice link is what makes it available.
    EXPECT_TRUE(Account().m_acceptTOS->isEnabled());
    Account().m_acceptTOS->setChecked(true);
    m_window->acceptTOS();
    EXPECT_TRUE(Account().m_accountOK->isEnabled());
    Account().m_acceptTOS->setChecked(false);
    m_window->acceptTOS();
    EXPECT_FALSE(Account().m_accountOK->isEnabled());
}

TEST_F(VantrelFlow, StayingOfflineRunsNoPostLoginStepsWithoutAToken)
{
    const quint32 devMode = m_main->GetConfOption(18);
    TestSupport::TraceClear();
    emit Login().label_stayOffline->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(m_main->GetConfOption(18), devMode);
    EXPECT_FALSE(m_main->IsStopRequested());
    // No account read may appear in the trace, since there is no token to sign in with.
    for (const QString& entry : TestSupport::Trace()) EXPECT_FALSE(entry.contains("readaccount")) << entry.toStdString();
}

TEST_F(VantrelFlow, TableEnteredAndLeft)
{
    Message(TGuiMessage::CORE_ROOM_ENTERED, 0, QStringLiteral("Other"));
    EXPECT_EQ(m_window->windowTitle(), "Qellan");  // the room has no name yet
    EXPECT_EQ(Code()->text(), "Other");
    Message(TGuiMessage::CORE_ROOM_LEFT);

    ASSERT_NE(C_TRoomProbe::Room(), nullptr);
    // The room is named between the two entries, so the same message now gives a title with a
    // suffix.
    C_TRoomProbe::SetName(*C_TRoomProbe::Room(), QStringLiteral("Salle A"));
    Code()->setText("typed");
    TestSupport::TraceClear();
    // The lines so far are taken and discarded, so the error found below comes from this entry. No
    // room chat was loaded, and the entry still completes.
    TestSupport::TakeLogLines();
    Message(TGuiMessage::CORE_ROOM_ENTERED, 0, QStringLiteral("demo_room"));
    EXPECT_TRUE(m_probe->InTable());
    EXPECT_EQ(Code()->text(), "typed");  // the demo room leaves the field alone
    EXPECT_EQ(Page(), 6);
    EXPECT_EQ(m_window->windowTitle(), "Qellan - Salle A");
    EXPECT_EQ(TestSupport::TraceCount("C_TNoluBE::LogInfo(DEMO_ROOM,ENTER,0)"), 1);
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "UI ERROR > No room chat"));

    Message(TGuiMessage::CORE_ROOM_LEFT);
    EXPECT_FALSE(m_probe->InTable());
    EXPECT_EQ(m_window->windowTitle(), "Qellan");
    EXPECT_TRUE(Admin().GetSavePanel()->treeHistoric->isEnabled());
    EXPECT_TRUE(m_probe->RoomName().isEmpty());
    EXPECT_TRUE(m_probe->TablePageAllowed());

}

// Entering a table attaches the room chat to the right panel's room chat panel and
// re-applies the video-conference frame's texts; leaving detaches it and shows the frame's
// home view.
TEST_F(VantrelFlow, TableEnteredAttachesTheRoomChatAndLeftDetachesIt)
{
    ASSERT_NE(C_TRoomProbe::Room(), nullptr);
    C_TChatManager* chat = m_main->GetChatManager();
    ASSERT_NE(chat, nullptr);
    // Loading the chat before the entry is what sets this test apart from the one above, where the
    // same message logs a missing chat.
    ASSERT_TRUE(chat->LoadRoomChatFromServer(nullptr));
    ASSERT_NE(chat->GetRoomChat(), nullptr);
    C_TChatPanel* roomPanel = Admin().GetRightPanel()->m_roomChatPanel;
    ASSERT_NE(roomPanel, nullptr);
    EXPECT_EQ(Admin().GetRightPanel()->m_tableChatPanel, nullptr);

    TestSupport::TraceClear();
    TestSupport::TakeLogLines();
    Message(TGuiMessage::CORE_ROOM_ENTERED, 0, QStringLiteral("abc"));
    // The panel must hold the manager's own chat object, and the trace shows it was set once, not
    // repeatedly.
    EXPECT_EQ(roomPanel->GetChat(), chat->GetRoomChat());
    EXPECT_EQ(TestSupport::TraceCount("C_TChatPanel::SetChat(roomChatPanel,set)"), 1);
    EXPECT_EQ(TestSupport::TraceCount("C_TVisioFrame::Retranslate"), 1);
    EXPECT_FALSE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "No room chat"));

    TestSupport::TraceClear();
    Message(TGuiMessage::CORE_ROOM_LEFT);
    EXPECT_EQ(roomPanel->GetChat(), nullptr);
    EXPECT_EQ(TestSupport::TraceCount("C_TChatPanel::SetChat(roomChatPanel,null)"), 1);
    EXPECT_EQ(TestSupport::TraceCount("C_TVisioFrame::ShowHome"), 1);
}
