// The login, account, room-creation and join slots, and the window's side of a table's start
// and end.
#include "vantrel.h"

#include "c_tcalltrace.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tchatpanel.h"
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_tdesktop.h"
#include "c_teventmanager.h"
#include "c_tjoinpanel.h"
#include "c_tloginmanager.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "c_trightpanel.h"
#include "c_tsavepanel.h"
#include "c_tsettingspanel.h"
#include "c_ttimedmessagebox.h"
#include "c_tvisioframe.h"
#include "tconfoptions.h"
#include "tdeployment.h"
#include "tevent.h"
#include "tguicommandbuilder.h"
#include "tguicommandcodes.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tscripteventtypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace VantrelFlowLocal {
// Turns clicks in the login, account, room and join panels into queued commands, and adapts the
// window when a table opens or closes. Input is checked here first, and a malformed address or a
// mismatched password goes to ManageCoreActions under the code a core result uses, so local and
// remote refusals share one display path. JoinRoom records the wanted room in m_roomText and
// m_roomName; ShowTableEntered uses the name once the core reports entry, and ShowTableLeft clears
// both. While m_inTable is set, the join slots do nothing.
const QLatin1String kDemoRoom("demo_room");
constexpr int kMaxPhoneCharacters = 30;
constexpr int kMinRoomNameCharacters = 3;
constexpr int kAudioPatchDelayMs = 666;

// The whole trimmed text must be an address; letter case does not matter.
bool IsEmail(const QString& text)
{
    // Built once, on first use, and then shared by all calls. The part after the last dot needs 2
    // to 64 letters, so a one-letter ending is refused, and so are accented letters anywhere.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,64}\\b")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}
}  // namespace VantrelFlowLocal
using namespace VantrelFlowLocal;

// The same button serves two steps. With the panel on its email step a valid address only moves it
// on; the next click, with the password entered, sends the login.
void Vantrel::loginOKClick()
{
    TASSERT_GUI_THREAD();
    Ui_LoginPanel& login = m_loginPanel->GetUi();
    const QString email = login.m_email->text().trimmed();
    if (!IsEmail(email)) {
        ManageCoreActions(TGuiMessage::CORE_LOGIN_RESULT, 101);
        return;
    }
    if (m_loginPanel->IsEmailStep()) {
        m_loginPanel->EmailEntered();
        return;
    }
    // The login controls are locked before the command is queued, so a second click cannot send
    // the same login again while the first is pending.
    login.m_accountLogin->setEnabled(false);
    login.m_mdp->setEnabled(false);
    login.m_errorLogin->setText(QString());
    login.m_errorLogin->hide();
    // Taken exactly as typed, unlike the address: leading or trailing spaces may belong to the
    // password.
    const QString password = login.m_mdp->text();
    ShowCentralPage(TCentralPage::LOADING);
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_LOGIN)
                     .Text(email)
                     .Text(password)
                     .Flag(login.m_rememberMe->isChecked())
                     .Bytes());
}

// The old error is cleared before the address is checked, so a refusal is not mixed with an
// earlier message. The box appears as soon as the command is queued, without waiting for a reply.
void Vantrel::forgotPassword()
{
    TASSERT_GUI_THREAD();
    Ui_LoginPanel& login = m_loginPanel->GetUi();
    login.m_errorLogin->setText(QString());
    login.m_errorLogin->hide();
    const QString email = login.m_email->text().trimmed();
    if (!IsEmail(email)) {
        ManageCoreActions(TGuiMessage::CORE_LOGIN_RESULT, 101);
        return;
    }
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_RESET_PASSWORD).Text(email).Bytes());
    ShowTimedMessageBox(this, tr("Mot de passe oubli\303\251"),
                        tr("Un email vous a \303\251t\303\251 envoy\303\251 avec les instructions \303\240 suivre."),
                        &m_lastMessageId, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information, nullptr,
                        TVantrel::kDayTimeoutSeconds, nullptr);
}

void Vantrel::CancelLogin()
{
    TASSERT_GUI_THREAD();
    // One implementation of the three steps: the flag cleared, the post-login steps only
    // with a token, the registered result callback told 0.
    if (C_TLoginManager* manager = C_TLoginManager::GetInstance()) manager->CancelLogin();
}

// The page is not opened here; an event is posted and its handler does the work. Without a main
// object or an event manager the click has no effect.
void Vantrel::CreateAccountLinkClicked()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(TScriptEvent::ShowCreateAccount);
    event.m_flag = true;
    events->PostEvent(event);
}

// The confirm button follows the checkbox in both directions, so unticking it disables the button
// again. The checkbox itself is enabled by readCGU.
void Vantrel::acceptTOS()
{
    TASSERT_GUI_THREAD();
    Ui_CreateAccountPanel& account = m_createAccountPanel->GetUi();
    account.m_accountOK->setEnabled(account.m_acceptTOS->isChecked());
}

void Vantrel::readCGU(const QString&)
{
    TASSERT_GUI_THREAD();
    // Following the link is what unlocks the checkbox. It is unlocked before the address is looked
    // at, so a deployment with an empty address still lets the user go on.
    m_createAccountPanel->GetUi().m_acceptTOS->setEnabled(true);
    // The address is a deployment setting; the link's own text is not used.
    const QString url = QString::fromLatin1(TDeployment::kLegalNoticeUrl);
    if (!url.isEmpty())
        if (I_TDesktop* desktop = C_TDesktop::Get()) desktop->OpenUrl(QUrl(url));
}

// The command carries no fields, so the address typed in the panel plays no part in the resend.
void Vantrel::infoLink(const QString&)
{
    TASSERT_GUI_THREAD();
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_RESEND_CONFIRMATION).Bytes());
    ShowTimedMessageBox(this, tr("Confirmation du compte"),
                        tr("Un email vous a \303\251t\303\251 envoy\303\251 avec les instructions. Verifiez dans vos "
                           "courriers ind\303\251sirables si vous ne trouvez pas l'email."),
                        &m_lastMessageId, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information, nullptr,
                        TVantrel::kDayTimeoutSeconds, nullptr);
}

void Vantrel::accountOKClick()
{
    TASSERT_GUI_THREAD();
    Ui_CreateAccountPanel& account = m_createAccountPanel->GetUi();
    // Checked again here even though acceptTOS ties the button to the checkbox, so no other route
    // to this slot can create an account without acceptance.
    if (!account.m_acceptTOS->isChecked()) return;
    m_loginPanel->ShowPasswordStep();
    account.m_accountOK->setEnabled(false);
    account.m_confirm->setEnabled(false);
    account.m_errorCreate->setText(QString());
    account.m_errorCreate->hide();
    const QString email = account.m_email->text().trimmed();
    const QString pseudo = account.m_pseudo->text().trimmed();
    const QString firstName = account.m_firstname->text().trimmed();
    const QString lastName = account.m_lastname->text().trimmed();
    const QString company = account.m_company->text().trimmed();
    // A longer phone number is cut to its first 30 characters without a message; the trim comes
    // first, so outer spaces do not use up that length.
    const QString phone = account.m_phone->text().trimmed().left(kMaxPhoneCharacters);
    const QString password = account.m_mdp->text();
    const QString confirmation = account.m_confirm->text();
    if (!IsEmail(email)) {
        ManageCoreActions(TGuiMessage::CORE_ACCOUNT_RESULT, 101);
        return;
    }
    // An exact comparison, where case and spaces count. The address is tested earlier, so when
    // both are wrong the user is told about the address (101) before the passwords (104).
    if (password != confirmation) {
        ManageCoreActions(TGuiMessage::CORE_ACCOUNT_RESULT, 104);
        return;
    }
    ShowCentralPage(TCentralPage::LOADING);
    // The fields are told apart by their order alone, so it must stay in step with whatever reads
    // the command.
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_CREATE_ACCOUNT)
                     .Text(email)
                     .Text(pseudo)
                     .Text(firstName)
                     .Text(lastName)
                     .Text(company)
                     .Text(phone)
                     .Text(password)
                     .Text(confirmation)
                     .Bytes());
}

void Vantrel::RoomNameChanged(const QString&)
{
    TASSERT_GUI_THREAD();
    // Reads the box instead of the signal's argument. The length is that of the raw text, spaces
    // included.
    ui.m_createRoomOK->setEnabled(ui.m_roomCreateName->text().size() >= kMinRoomNameCharacters);
}

void Vantrel::createOkClick()
{
    TASSERT_GUI_THREAD();
    // The chosen name becomes the user's own room key, which the contact panel must receive as
    // well.
    m_ownRoomKey = ui.m_roomCreateName->text();
    Ui_LoginPanel& login = m_loginPanel->GetUi();
    login.m_accountLogin->setEnabled(true);
    login.m_mdp->setEnabled(true);
    m_contactPanel->SetOwnRoomKey(m_ownRoomKey);
    m_accountCreated = true;
    ShowCentralPage(TCentralPage::TABLE);
    m_settingsPanel->tabWidget->setCurrentIndex(m_settingsPanel->GetFirstPageIndex());
    // Selects the first entry, or -1, Qt's value for no selection, when the box is empty.
    m_settingsPanel->m_comboBox->setCurrentIndex(m_settingsPanel->m_comboBox->count() ? 0 : -1);
    // The audio setup waits 666 ms so that this slot can return and the table page can appear
    // first. Passing the window as context drops the call if the window is destroyed in the
    // meantime.
    QTimer::singleShot(kAudioPatchDelayMs, this, &Vantrel::FirstStartInitAudioPatch);
}

void Vantrel::JoinClick()
{
    TASSERT_GUI_THREAD();
    // An empty code shows the panel's error 0 even when a table is open; a filled one is ignored
    // in that case.
    const QString code = m_joinPanel->GetUi().m_codeEdit->GetWidget()->text();
    if (code.isEmpty()) {
        m_joinPanel->SetError(0);
        return;
    }
    if (!m_inTable) JoinRoom(code, QString(), QString());
}

void Vantrel::itemDoubleClicked(QListWidgetItem* item)
{
    TASSERT_GUI_THREAD();
    // The room to join is kept in the row's status tip, not in its visible text, so the code that
    // fills the list must set it.
    if (item && !m_inTable) JoinRoom(item->statusTip(), QString(), QString());
}

void Vantrel::continueOffline()
{
    TASSERT_GUI_THREAD();
    if (C_TMain* main = C_TMain::Get()) main->SetUnpluggedMode(true);
    ShowCentralPage(TCentralPage::TABLE);
}

void Vantrel::manualReconnectClick()
{
    TASSERT_GUI_THREAD();
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_RESET_NETWORK).Bytes());
}

// Stores what is wanted, picks a page for the network state, then queues one command: the main
// package for an empty name, otherwise the room with its password. Entry is reported later through
// CORE_ROOM_ENTERED.
void Vantrel::JoinRoom(const QString& text, const QString& link, const QString& password)
{
    TASSERT_GUI_THREAD();
    m_joinPassword = password;
    // Lower case comes before everything that uses the name, so " Demo_Room " becomes "demo_room"
    // and matches kDemoRoom in ShowTableEntered.
    m_roomText = text.toLower().trimmed();
    m_roomName = m_roomText;
    m_joinLink = link;
    m_pendingJoin.clear();
    m_requestedPage = TCentralPage::LOADING;
    // Remembered so that the progress is reset only when this call really moves to the loading
    // page; a join started from that page keeps its progress.
    const int before = ui.stackedWidgetTable->currentIndex();
    if (IsNetworkReady() && !m_maintenance) {
        // Changing the page emits a signal at once, and any slot it runs sees -1, meaning no page
        // is waiting. The loading page is recorded only afterwards.
        m_pageAfterNetwork = -1;
        if (m_started) ui.stackedWidgetTable->setCurrentIndex(TCentralPage::LOADING);
        m_pageAfterNetwork = TCentralPage::LOADING;
    } else {
        // The loading page is noted as the one to return to, while the user sees why the join is
        // held up; maintenance takes priority over being offline.
        m_pageAfterNetwork = TCentralPage::LOADING;
        ui.stackedWidgetTable->setCurrentIndex(m_maintenance ? TCentralPage::MAINTENANCE : TCentralPage::OFFLINE);
    }
    if (before != TCentralPage::LOADING && ui.stackedWidgetTable->currentIndex() == TCentralPage::LOADING)
        ResetLoadingProgress();
    SetLoadingText();
    HideAllPanels();
    // Gives the loading page a chance to be drawn before the command is queued. Waiting slots may
    // also run at this point.
    QCoreApplication::processEvents();
    if (m_roomText.isEmpty()) {
        QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_LOAD_MAIN_PACKAGE).Bytes());
        return;
    }
    // The list of saved meetings is locked for the duration of the join and the table;
    // ShowTableLeft unlocks it.
    m_savePanel->treeHistoric->setEnabled(false);
    ClearMeetingRowWidgets();
    QueueCommand(TGuiCommandBuilder(TGuiCommand::GUI_REJOIN_ROOM).Text(m_roomText).Text(password).Bytes());
}

void Vantrel::ShowTableEntered()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    FillPortCombo();
    emit ShowFocusUISignal();
    // The demo room's internal name is kept out of the code box, where the user would take it for
    // a code to type.
    if (m_roomName != kDemoRoom) m_joinPanel->GetUi().m_codeEdit->GetWidget()->setText(m_roomName);
    ShowCentralPage(TCentralPage::TABLE);
    // The room may be missing, and then the title is the product name alone and the chat and side
    // panel steps are skipped. A room can only have come from main, so the block below uses main
    // without testing it again.
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    const QString name = room ? room->GetName() : QString();
    setWindowTitle(name.isEmpty() ? TVantrel::kProduct : TVantrel::kProduct + QStringLiteral(" - ") + name);
    if (m_roomName == kDemoRoom)
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(QStringLiteral("DEMO_ROOM"), QStringLiteral("ENTER"));
    if (room) {
        C_TChatManager* chat = main->GetChatManager();
        if (C_TChatInstance* roomChat = chat ? chat->GetRoomChat() : nullptr) {
            m_rightPanel->m_roomChatPanel->SetChat(roomChat);
            // The second chat panel is optional and shows the same room chat as the first.
            if (m_rightPanel->m_tableChatPanel) m_rightPanel->m_tableChatPanel->SetChat(roomChat);
        } else {
            main->LogUI(QStringLiteral("ERROR > No room chat"));
        }
        m_rightPanel->tabWidget->setCurrentIndex(0);
        m_rightPanel->m_close->show();
        m_rightPanel->user_icon->show();
        m_rightPanel->UpdateUserCount();
        m_rightPanel->m_undo->setEnabled(false);
        m_rightPanel->m_redo->setEnabled(false);
        // Started for the length of the table; ShowTableLeft stops it.
        m_rightPanel->GetRefreshTimer()->start();
        TSTANDIN(QStringLiteral("C_TRoom::UserNumberChanged connected"));
    }
    TSTANDIN(QStringLiteral("C_TSettingsPanel::ShowRoomInfo"));
    m_visioFrame->Retranslate();
    UpdateTrayMenu();
    // The counts held in the configuration are compared with the entries in the two audio lists. A
    // difference in either one means the lists are out of date, and device polling starts.
    if (main
        && (main->GetConfOption(TConfOption::OUTPUT_DEVICE_COUNT) != quint32(m_settingsPanel->ListOutputAudio->count())
            || main->GetConfOption(TConfOption::INPUT_DEVICE_COUNT) != quint32(m_settingsPanel->ListInputAudio->count())))
        StartDevicePolling(true, false);
    // The first widget of this layout takes the keyboard focus, so keys go to the table and not to
    // the code box filled above. An empty layout gives null and the focus stays where it is.
    if (QWidget* renderer = ui.verticalLayout_14->count() ? ui.verticalLayout_14->itemAt(0)->widget() : nullptr)
        renderer->setFocus();
}

// Undoes ShowTableEntered. The flag and both names are cleared at the start, so a new join is
// accepted again and a later entry cannot pick up the old room's name.
void Vantrel::ShowTableLeft()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    m_tablePageAllowed = true;
    m_inTable = false;
    m_roomName.clear();
    m_roomText.clear();
    m_savePanel->treeHistoric->setEnabled(true);
    ui.m_cordroomChat->hide();
    // The old code stays in the box but is selected, so typing a new one replaces it.
    m_joinPanel->GetUi().m_codeEdit->GetWidget()->selectAll();
    C_TRightPanel* r = m_rightPanel;
    for (QWidget* widget : std::initializer_list<QWidget*>{r->m_close, r->user_icon, r->room_code, r->m_lockRoom,
                                                           r->m_confidentialRoom, r->m_magnetroom, r->m_FollowCheckBox,
                                                           r->labelForceFollow, r->m_mediaFollowCheckBox, r->labelTakeMic})
        widget->hide();
    r->GetRefreshTimer()->stop();
    // Detaches both panels from the room's chat, so they stop showing a room that has been left.
    // The test covers the optional table panel.
    for (C_TChatPanel* panel : {r->m_roomChatPanel, r->m_tableChatPanel})
        if (panel) panel->SetChat(nullptr);
    if (main && main->GetRoom()) {
        r->m_undo->setEnabled(false);
        r->m_redo->setEnabled(false);
    }
    C_TSettingsPanel* s = m_settingsPanel;
    s->m_resetPackageButton->setEnabled(true);
    s->comboTheme->setEnabled(true);
    s->m_custoPackage->setEnabled(true);
    // Available only when a package after the first entry is chosen: index 0 and the empty
    // selection, -1, both disable it.
    s->m_devBuild->setEnabled(s->m_custoPackage->currentIndex() > 0);
    TSTANDIN(QStringLiteral("C_TSettingsPanel::LeaveTable"));
    m_visioFrame->ShowHome();
    UpdateTrayMenu();
    setWindowTitle(TVantrel::kProduct);
    // Comes last, once the list is enabled again and the window is back in its state without a
    // table.
    RefreshSavedMeetings();
}
