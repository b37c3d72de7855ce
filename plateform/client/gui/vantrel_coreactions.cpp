// Core actions for the account, the connection and the application, and the join refusals.
#include "vantrel.h"

#include "c_tbackgroundframe.h"
#include "c_tcalltrace.h"
#include "c_tchatmanager.h"
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_teventmanager.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tprompt.h"
#include "c_tsettingspanel.h"
#include "c_ttimedmessagebox.h"
#include "tconfoptions.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tscripteventtypes.h"
#include "ui_whatsnew.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <vector>

namespace VantrelCoreactionsLocal {
constexpr int kProxyTypeAutomatic = 10;

// Builds the event on the stack, puts the flag in m_flag and hands it to the event manager of
// C_TMain. If the main object or its event manager is absent, the event is dropped without a
// trace, so callers can't tell whether it was posted.
void PostFlagEvent(int type, int flag)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(type);
    event.m_flag = flag;
    events->PostEvent(event);
}

// A download ratio as a whole percentage: a ratio that is not a number, or is out of range,
// gives 0 or 100 instead of an undefined conversion.
int RatioPercent(float ratio)
{
    // The test is written as a negated "greater than" because every comparison with NaN is false:
    // !(p > 0.0) catches NaN along with zero and negatives, where p <= 0.0 would let NaN through
    // to the cast. The cast truncates, so 0.999 gives 99, and 100 appears only once the ratio has
    // really reached 1.
    const double p = double(ratio) * 100.0;
    if (!(p > 0.0)) return 0;
    if (p >= 100.0) return 100;
    return int(p);
}
}  // namespace VantrelCoreactionsLocal
using namespace VantrelCoreactionsLocal;

// Copies the configuration that the receiving stage left in the core-state members into the login,
// account, join, settings and proxy widgets. It reads only those members and C_TMain, so they must
// be written before this action runs. It may run more than once: the setters overwrite, and the
// one step that would pile up, the chat connection, is guarded by a flag.
void Vantrel::ActionConf()
{
    C_TMain* main = C_TMain::Get();
    // The chat manager may not exist yet at the first configuration message. The flag is cleared
    // only once the connection is made, so a later message tries again, and after that no second
    // connection is added. Without it, each further configuration would make NewChat run one more
    // time per signal.
    if (m_chatSignalPending) {
        if (C_TChatManager* chat = main ? main->GetChatManager() : nullptr) {
            connect(chat, &C_TChatManager::NewChat, m_contactPanel, &C_TContactPanel::NewChat);
            m_chatSignalPending = false;
        }
    }
    Ui_LoginPanel& login = m_loginPanel->GetUi();
    Ui_CreateAccountPanel& account = m_createAccountPanel->GetUi();
    C_TSettingsPanel* s = m_settingsPanel;
    {
        // Filling a widget would otherwise look like the user changing it and fire its change
        // signal. The blockers live in this vector, so the listed widgets stay silent until the
        // closing brace of this block and then get their former state back. A widget filled in
        // here but not listed, such as m_rememberMe or m_rtpOnTcp, still emits its signals.
        std::vector<std::unique_ptr<QSignalBlocker>> blocked;
        for (QObject* object : std::initializer_list<QObject*>{s->m_soundSlide, s->m_micSlide, s->ListInputAudio,
                                                               s->ListOutputAudio, s->m_sendCrashDump_2, s->m_soundStart,
                                                               s->m_soundInvite, s->m_soundMsg, s->m_enterMsg,
                                                               s->m_startMaximised, account.m_sendCrashDump})
            blocked.push_back(std::make_unique<QSignalBlocker>(object));

        FillAudioDevices();
        ShowVideoSettings();
        // Works one way: a set option ticks the box, while an unset option, or no main object,
        // leaves the box as it stands.
        if (main && main->GetConfOption(TConfOption::TCP_FOR_MEDIA)) s->m_rtpOnTcp->setChecked(true);
        languageChange(m_languageIndex);

        login.m_email->setText(m_login);
        s->m_emailInfo->setText(m_login);
        s->m_pseudoInfo->setText(m_pseudo);
        s->m_phone->setText(m_phoneNumber);
        login.m_mdp->setText(m_password);
        QLineEdit* code = m_joinPanel->GetUi().m_codeEdit->GetWidget();
        code->setText(m_joinCode);
        // Selecting the restored code lets the user's first keystroke replace it instead of adding
        // to it.
        code->selectAll();
        login.m_rememberMe->setChecked(m_rememberPassword);
        s->m_rememberMe_2->setChecked(m_rememberPassword);
        s->m_soundSlide->setValue(m_soundVolume);
        s->m_micSlide->setValue(m_micVolume);
        account.m_sendCrashDump->setChecked(m_sendCrashReports);
        s->m_sendCrashDump_2->setChecked(m_sendCrashReports);
        // The index in m_soundEnabled fixes the meaning: 0 goes to m_soundStart, 1 to m_soundMsg,
        // 2 to m_soundInvite and 3 to m_enterMsg. The order differs from that of the blocker list
        // above, and entry 4 has no box here.
        s->m_soundStart->setChecked(m_soundEnabled[0]);
        s->m_soundMsg->setChecked(m_soundEnabled[1]);
        s->m_soundInvite->setChecked(m_soundEnabled[2]);
        s->m_enterMsg->setChecked(m_soundEnabled[3]);
        s->m_startMaximised->setChecked(m_startMaximisedOption);

        // A remembered login goes straight to the password step, and without one the panel starts
        // by asking for the address.
        if (m_login.isEmpty())
            m_loginPanel->ShowEmailStep();
        else
            m_loginPanel->ShowPasswordStep();
        m_loginPanel->Retranslate();
    }

    // The proxy form is filled after the blockers are gone, so its widgets emit their change
    // signals as usual.
    m_proxyUi.m_host->setText(m_proxyHost);
    m_proxyUi.m_port->setText(QString::number(m_proxyPort));
    m_proxyUi.m_user->setText(m_proxyUser);
    m_proxyUi.m_pwd->setText(m_proxyPassword);
    // Type 10 (automatic) is the first entry, HTTPS (0) the second, SOCKS5 (1) the third; any
    // other type leaves the box as it was.
    const int entry = m_proxyTypeNumber == kProxyTypeAutomatic ? 0 : int(m_proxyTypeNumber) + 1;
    // The type is unsigned, so entry can't be negative and only the upper end needs a check. With
    // three entries in the box, type 1 selects entry 2, while type 5 would give 6 and is skipped.
    if (entry < m_proxyUi.m_proxyType->count()) m_proxyUi.m_proxyType->setCurrentIndex(entry);
    m_proxyUi.m_enableProxy->setChecked(m_proxyEnabled);

    s->m_customPath->setText(main ? main->GetConfString(QStringLiteral("CUSTOM_DEV_PATH")) : QString());
    UpdateStartCommand();
    // Started only after the widgets have been filled, so what runs on its timeout finds the
    // configuration in place.
    m_startTimer.start();
    if (m_trayIcon) m_trayIcon->show();
}

// Marks the program as started and then applies the page held in m_requestedPage, which begins as
// LOADING; a negative value means there is no page to apply. Sound 0 is requested only when the
// core sends 0, and any other value starts silently.
void Vantrel::ActionStarted(qint64 value)
{
    m_started = true;
    if (m_requestedPage >= 0) ApplyCentralPage(m_requestedPage);
    if (m_trayIcon) m_trayIcon->show();
    if (value == 0) PlayNotificationSound(0);
}

// Handles the core's answer to a sign-in. The login controls are enabled again before the result
// is looked at, so a refused user can correct the entry and retry. Success then copies the account
// members into the settings page and starts the follow-up timers, NO_NETWORK signs in offline, and
// the other values put a text in the login form's error label.
void Vantrel::ActionLoginResult(qint64 value)
{
    Ui_LoginPanel& login = m_loginPanel->GetUi();
    C_TSettingsPanel* s = m_settingsPanel;
    C_TMain* main = C_TMain::Get();
    login.m_accountLogin->setEnabled(true);
    login.m_mdp->setEnabled(true);
    ShowCentralPage(TCentralPage::TABLE);

    // Captures login by reference, which is enough because the lambda is used only inside this
    // call.
    auto showError = [&login](const QString& text) {
        login.m_errorLogin->setText(text);
        login.m_errorLogin->setVisible(true);
    };
    switch (value) {
    case TLoginResult::OK: {
        login.m_email->setText(m_login);
        s->m_emailInfo->setText(m_login);
        // Taken from the box in the login form, not from m_rememberPassword, so the settings page
        // shows what was ticked for this sign-in.
        s->m_rememberMe_2->setChecked(login.m_rememberMe->isChecked());
        m_loggedIn = true;
        s->m_pseudoInfo->setText(m_pseudo);
        s->m_phone->setText(m_phoneNumber);
        s->m_firstname->setText(m_firstName);
        s->m_lastname->setText(m_lastName);
        s->m_company->setText(m_companyName);
        s->Retranslate();

        QComboBox* packages = s->m_custoPackage;
        // A box with more than two entries counts as already filled, so signing in again doesn't
        // append the same names a second time. Without a back end the list stays as it is and a
        // later sign-in can still fill it.
        if (packages->count() <= 2)
            if (C_TNoluBE* backEnd = C_TNoluBE::Get()) packages->addItems(backEnd->GetUpdaterNames());
        int current = 0;
        if (main && main->GetConfOption(TConfOption::PACKAGE_CUSTOM)) {
            // findText gives -1 when the configured name isn't listed, and qMax turns that into
            // entry 0. A name found at 3 selects 3, and a missing one selects 0. An empty box gets
            // -1 below, since it has no entry to select.
            const int found = packages->findText(main->GetConfString(QStringLiteral("CurrentPackagECustom")),
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive);
            current = qMax(found, 0);
        }
        packages->setCurrentIndex(packages->count() ? current : -1);
        // Entry 0 doesn't enable the build button, only a later entry does. The index actually
        // reached is then kept in m_customPackageIndex.
        if (packages->currentIndex() > 0) s->m_devBuild->setEnabled(true);
        m_customPackageIndex = packages->currentIndex();

        // ActionAccountResult sets m_accountCreated just before it signs the new user in, so the
        // home page timer isn't started for an account created in this run.
        if (!m_accountCreated) m_homePageTimer.start();
        ui.m_cordAdmin->hide();
        s->StartRefresh();
        s->m_crashTest->setVisible(main && main->GetConfOption(TConfOption::DEV_MODE) != 0);
        // An empty own-room key means the user has no room yet, so one is requested under the
        // login. The name must be in the field before createOkClick, which takes no argument, and
        // the field is locked so that the user can't edit it. With a key, the contact panel goes
        // to its page 1 at once.
        if (m_ownRoomKey.isEmpty()) {
            s->m_audioSettingsLabel->show();
            ui.m_roomCreateName->setText(m_login);
            ui.m_roomCreateName->setEnabled(false);
            createOkClick();
            login.m_accountLogin->setEnabled(true);
            login.m_mdp->setEnabled(true);
        } else {
            m_contactPanel->stackedWidget->setCurrentIndex(1);
        }
        m_contactPanel->ShowChatArea();
        if (main && main->IsExternalGuest()) m_contactPanel->m_addContact->hide();
        if (m_daysToValidate > 0)
            m_contactPanel->m_infoLabel->setText(
                tr("<span style=\"color:rgb(242,7,7);\">Plus que %1 jours pour valider votre compte.</span><p><a "
                   "href=\"#\"><span style=\"text-decoration: underline; color:rgb(66,177,53);\">Me renvoyer un mail "
                   "de confirmation.</span></a></p>")
                    .arg(m_daysToValidate));
        m_contactPanel->m_infoLabel->hide();
        // Fires once, 2.5 seconds from now. A second sign-in within that time restarts the wait,
        // so the timeout comes once and not twice.
        m_afterLoginTimer.setSingleShot(true);
        m_afterLoginTimer.start(2500);
        // In device box mode the controls for remembering the password, signing out and changing
        // the password are hidden, along with several frames. Nothing in this function shows them
        // again.
        if (main && main->IsDeviceBoxMode())
            for (QWidget* widget : std::initializer_list<QWidget*>{s->m_rememberMe_2, s->frame_3, s->frame_5, s->frame_7,
                                                                   s->frame_8, s->frame_9, s->m_ButtonDeconnect,
                                                                   s->m_changePwd})
                widget->hide();
        break;
    }
    case TLoginResult::FAILED_AFTER_SIGN_IN: showError(tr("Erreur durant la connexion .\nVeuillez r\303\251essayer plus tard.")); break;
    case TLoginResult::INVALID_EMAIL: showError(tr("Votre email est invalide")); break;
    case TLoginResult::PASSWORD_TOO_SHORT: showError(tr("Le mot de passe doit faire au moins 6 caract\303\250res")); break;
    case TLoginResult::NO_NETWORK:
        // The core could not reach the network: signed in offline, no form touched.
        m_loggedIn = true;
        ShowCentralPage(TCentralPage::TABLE);
        m_homePageTimer.start();
        break;
    // Any value without a case of its own ends here, so the text names several possible causes:
    // wrong credentials, the connection or an account that isn't validated.
    default:
        showError(tr("Erreur d'authentification : V\303\251rifiez vos identifiants, v\303\251rifiez votre connexion ou "
                     "validez votre compte."));
        break;
    }
}

// Handles the core's answer to an account creation. On success the data typed in the account form
// is carried over to the login form and the user is signed in at once, so the next step is
// ActionLoginResult. On failure the account form keeps its entries, its buttons work again and the
// reason appears in its error label.
void Vantrel::ActionAccountResult(qint64 value)
{
    Ui_CreateAccountPanel& account = m_createAccountPanel->GetUi();
    account.m_accountOK->setEnabled(true);
    account.m_confirm->setEnabled(true);
    ShowCentralPage(TCentralPage::TABLE);
    if (value == TAccountResult::OK) {
        m_accountCreated = true;
        // Login and pseudo come from the form here, not from a core message. They are set first
        // because the settings page, the login form and the room name below all use m_login.
        m_login = account.m_email->text();
        m_pseudo = account.m_pseudo->text();
        m_settingsPanel->m_emailInfo->setText(m_login);
        Ui_LoginPanel& login = m_loginPanel->GetUi();
        login.m_email->setText(m_login);
        login.m_mdp->setText(account.m_mdp->text());
        if (m_ownRoomKey.isEmpty()) {
            ui.m_roomCreateName->setText(m_login);
            ui.m_roomCreateName->setEnabled(false);
            createOkClick();
        }
        // Comes last because loginOKClick gets no arguments: the address and password have to be
        // in the login form before the call.
        loginOKClick();
        return;
    }
    QString text;
    switch (value) {
    case TAccountResult::INVALID_EMAIL: text = tr("Votre email est invalide"); break;
    case TAccountResult::INVALID_PSEUDO: text = tr("Votre pseudo doit faire entre 2 et 16 caract\303\250res"); break;
    case TAccountResult::WEAK_PASSWORD: text = tr("Le mot de passe doit faire au moins 8 caract\303\250res et contenir une lettre et un chiffre."); break;
    case TAccountResult::PASSWORDS_DIFFER: text = tr("Vos mots de passe sont diff\303\251rents"); break;
    case TAccountResult::EMAIL_IN_USE: text = tr("Cet email est d\303\251j\303\240 utilis\303\251"); break;
    case TAccountResult::INVALID_PHONE: text = tr("Votre num\303\251ro de t\303\251l\303\251phone doit faire entre 10 et 15 chiffres"); break;
    default: text = tr("Erreur. Verifiez votre votre connexion internet."); break;
    }
    account.m_errorCreate->setText(text);
    account.m_errorCreate->setVisible(true);
}

// Runs at each contact server message but fills the box only while it holds exactly one entry.
// Once ports have been added it returns at once, which keeps a choice the user has made since. If
// the back end is missing or advertises no port, the count stays at one and the next message tries
// again.
void Vantrel::FillPortCombo()
{
    QComboBox* ports = m_proxyUi.m_portCombo;
    if (ports->count() != 1) return;
    if (C_TNoluBE* backEnd = C_TNoluBE::Get())
        for (quint16 port : backEnd->GetAdvertisedPorts()) ports->addItem(QString::number(port));
    // Selects the port in use by its text. With 5000 and 5001 added after the first entry,
    // m_serverPort 5001 selects index 2; a port that isn't listed gives -1, which becomes entry 0.
    const int found = ports->findText(QString::number(m_serverPort), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    ports->setCurrentIndex(qMax(found, 0));
}

// Follows the state of the contact server. Pages 0 and 1 of the contact panel stand for
// disconnected and connected, and m_contactsShown remembers which applies, so that
// ActionNetworkState can bring page 1 back after a network loss. The two problem states leave both
// untouched.
void Vantrel::ActionContactServer(qint64 value)
{
    FillPortCombo();
    switch (value) {
    case TContactServerState::DISCONNECTED:
        m_contactPanel->stackedWidget->setCurrentIndex(0);
        m_contactsShown = false;
        break;
    case TContactServerState::CONNECTED:
        m_contactPanel->stackedWidget->setCurrentIndex(1);
        m_contactsShown = true;
        break;
    case TContactServerState::UNREACHABLE:
        ShowTimedCritical(this, tr("Probl\303\250me detect\303\251"),
                          tr("%1 n'arrive pas \303\240 se connecter.\nSi le probl\303\250me persiste, contactez le support "
                             "\303\240 $SUPPORT_EMAIL")
                              .arg(TVantrel::kProduct),
                          &m_lastMessageId, QMessageBox::Ok, QMessageBox::Ok);
        // Besides the box, the user is taken to settings page 7, where the network check is
        // started, and scripts are told through a ShowLeftPanel event with flag 1.
        OpenSettingsPanel();
        m_settingsPanel->SetActivePage(7);
        m_settingsPanel->StartNetworkCheck();
        PostFlagEvent(TScriptEvent::ShowLeftPanel, 1);
        break;
    case TContactServerState::VERSION_DIFFERS:
        // The flag starts out true and is cleared after the first box. As nothing in this function
        // sets it again, repeated messages don't bring up the same warning.
        if (!m_versionWarningPending) break;
        ShowTimedCritical(this, tr("Probl\303\250me detect\303\251"),
                          tr("Aucun server correspondant \303\240 votre version de %1 n'a \303\251t\303\251 trouv\303\251. "
                             "Votre application doit \303\252tre mise \303\240 jour.")
                              .arg(TVantrel::kProduct),
                          &m_lastMessageId, QMessageBox::Ok, QMessageBox::Ok);
        m_versionWarningPending = false;
        break;
    default: break;
    }
}

// Turns a refusal into a box and leaves the table. It serves both join results and the contact
// server's connect result; code matters only in the default branch, which treats the two
// differently. An empty text means no box, but the table is still left.
void Vantrel::ActionJoinRefused(int code, qint64 value)
{
    if (value == TJoinResult::OK) return;
    QString text;
    switch (value) {
    case TJoinResult::NETWORK: text = tr("Erreur durant la connexion .\nVeuillez r\303\251essayer plus tard."); break;
    case TJoinResult::WRONG_PASSWORD: text = tr("Le mot de passe pour cette salle est incorrect."); break;
    case TJoinResult::INVALID_NAME: text = tr("Seulement les lettres, chiffres, . et - sont authoris\303\251s."); break;
    case TJoinResult::NOT_OPEN:
    case TJoinResult::NOT_OPEN_2:
    case TJoinResult::NOT_OPEN_3:
    case TJoinResult::PACKAGE_CHANGED: text = tr("La salle n'est pas encore ouverte."); break;
    case TJoinResult::NO_SERVER: text = tr("Aucun server n'est actuellement disponible. Veuillez r\303\251esayer plus tard."); break;
    case TJoinResult::VERSION_DIFFERS:
    case TJoinResult::VERSION_DIFFERS_2: text = tr("Vous n'avez pas la m\303\252me version que les participants."); break;
    case TJoinResult::OWNER_REFUSED: text = tr("Le propri\303\251taire de la salle a refus\303\251."); break;
    case TJoinResult::ROOM_FULL: text = tr("Impossible de rejoindre cette session : plus de place disponible."); break;
    case TJoinResult::OWNER_BUSY: text = tr("Le propri\303\251taire de la salle est occup\303\251."); break;
    case TJoinResult::UPDATE_FAILED:
    case TJoinResult::PACKAGE_FAILED: text = tr("La mise \303\240 jour de la salle a \303\251chou\303\251e. Veuillez r\303\251esayer plus tard."); break;
    case TJoinResult::NOT_ALLOWED: text = tr("Vous n'\303\252tes pas authoris\303\251 \303\240 rentrer dans cette salle."); break;
    case TJoinResult::BANNED: text = tr("Vous \303\252tes bannis de cette sale."); break;
    case TJoinResult::MAINTENANCE: text = tr("vantrel est actuellement en mainteannce.\nVeuillez r\303\251essayer plus tard."); break;
    // Leaves the text empty on purpose of the test below: no box is shown and only ShowTableLeft
    // runs.
    case TJoinResult::NO_PASSWORD: break;
    default:
        // The servers-unreachable box: every time for a join, once per run for the contact server.
        if (code == TGuiMessage::CORE_CONTACT_CONNECT_RESULT && m_serversUnreachableShown) break;
        // Example: the first unknown contact server result sets the flag and shows the box, and
        // the second breaks out above with an empty text. A join result neither reads nor sets the
        // flag, so it gets its box each time.
        if (code == TGuiMessage::CORE_CONTACT_CONNECT_RESULT) m_serversUnreachableShown = true;
        text = tr("Erreur, impossible de joindre les serveurs %1.\nVeuillez contacter le support \303\240 $SUPPORT_EMAIL.")
                   .arg(TVantrel::kProduct);
        break;
    }
    if (!text.isEmpty())
        ShowTimedCritical(this, tr("Connexion impossible"), text, &m_lastMessageId, QMessageBox::Ok, QMessageBox::NoButton);
    ShowTableLeft();
}

// Shows the download page. The message value only decides whether the labels are visible (0 hides
// them); the percentage comes from m_downloadRatio, which the receiving stage must have updated
// first. A ratio of 0.427 is shown as 42%.
void Vantrel::ActionDownloadProgress(qint64 value)
{
    HideAllPanels();
    ui.stackedWidgetTable->setCurrentIndex(TCentralPage::UPGRADE);
    ui.m_labelUpgrade->setVisible(value != 0);
    ui.m_upgradePercent->setVisible(value != 0);
    ui.m_progressBar->hide();
    const int p = RatioPercent(m_downloadRatio);
    ui.m_progressBar->setValue(p);
    ui.frameUpgrade->SetPercent(p);
    ui.m_upgradePercent->setText(QString::number(p) + QLatin1Char('%'));
    // The attempt label is touched only from the second attempt on, so a first download that goes
    // through never mentions attempts.
    if (m_downloadAttempt > 1) {
        ui.m_tryLabel->setText(tr("Tentative %1").arg(m_downloadAttempt));
        ui.m_tryLabel->setVisible(value != 0);
    }
}

void Vantrel::ActionLoadingProgress(qint64 value)
{
    // The bounds make the narrowing from 64 bits to int lossless: 5000000000 becomes 1000 instead
    // of a wrapped number. They are not a 0 to 100 clamp, so 250 gives the text "250%".
    const int percent = int(qBound<qint64>(-1, value, 1000));
    if (ui.stackedWidgetTable->currentIndex() != TCentralPage::LOADING)
        ui.stackedWidgetTable->setCurrentIndex(TCentralPage::LOADING);
    ui.m_progressBarLoading->setValue(percent);
    ui.m_frameLoading->SetPercent(percent);
    ui.m_loadingPercent->setText(QString::number(percent) + QLatin1Char('%'));
}

// Tells the user that a new version must be installed, then hides the window and quits. The window
// is brought to the front first so that the box is seen even if the program was hidden.
void Vantrel::ActionUpgradeRequired()
{
    // A message that finds the flag set is swallowed and clears the flag, so each prompt absorbs
    // one repeat.
    if (m_upgradeAsked) {
        m_upgradeAsked = false;
        return;
    }
    ShowFocusUI();
    // Set before the box opens, so a repeat that arrives while the box is up takes the early
    // return above instead of opening a second one.
    m_upgradeAsked = true;
    C_TPrompt::Get()->Information(
        TVantrel::kProduct,
        tr("Une nouvelle version de %1 est disponible.\nVeuillez l'installer pour continuer \303\240 utiliser le service.")
            .arg(TVantrel::kProduct));
    HideUI();
    QuitApplication();
}

// Swaps the central page for the offline page when the network goes and brings the former page
// back when it returns. m_pageAfterNetwork carries the page between the two calls, with -1 for
// none. Losing the network on page 3 stores 3 and shows OFFLINE, and the return shows 3 again.
void Vantrel::ActionNetworkState()
{
    C_TMain* main = C_TMain::Get();
    if (!IsNetworkReady()) {
        // Both tests protect the stored page: without them, a second message during the same
        // outage would store OFFLINE itself and the user would be sent back there.
        if (ui.stackedWidgetTable->currentIndex() != TCentralPage::OFFLINE && m_pageAfterNetwork == -1)
            m_pageAfterNetwork = ui.stackedWidgetTable->currentIndex();
        ShowCentralPage(TCentralPage::OFFLINE);
        m_contactPanel->stackedWidget->setCurrentIndex(0);
        return;
    }
    // The network can be ready while some of the flags are still unset. In that case, or when an
    // exit has been requested, the current page stays.
    if (!AreNetworkFlagsSet() || m_exitRequested) return;
    if (m_pageAfterNetwork != -1 && !(main && main->IsUnpluggedMode())) {
        // A stored page 7 isn't brought back; page 6 takes its place.
        if (m_pageAfterNetwork == 7) m_pageAfterNetwork = 6;
        if (m_pageAfterNetwork >= 0) ShowCentralPage(m_pageAfterNetwork);
    }
    // Only when ActionContactServer last recorded a connection; otherwise the contact panel stays
    // on the page 0 set during the outage.
    if (m_contactsShown) m_contactPanel->stackedWidget->setCurrentIndex(1);
}

// Value 1 begins maintenance and any other value ends it. A user at a table keeps the table page,
// and only the flag records the change. At the end, the page stored by ActionNetworkState is shown
// if there is one; with -1 the central page isn't changed here.
void Vantrel::ActionMaintenance(qint64 value)
{
    if (value == 1) {
        m_maintenance = true;
        if (!m_inTable) ShowCentralPage(TCentralPage::MAINTENANCE);
        return;
    }
    m_maintenance = false;
    if (!m_inTable) m_contactPanel->stackedWidget->setCurrentIndex(1);
    if (m_pageAfterNetwork >= 0) ShowCentralPage(m_pageAfterNetwork);
}

// Asks whether to send the crash report without waiting here for the answer, which comes to
// endMessage as an id and a result. The id is therefore added to m_crashQuestions, by which a
// crash answer can be told from that of another box. It is a list because more than one such
// question can be recorded.
void Vantrel::ActionCrashFound()
{
    int id = 0;
    ShowTimedQuestion(this, tr("Rapport de crash"),
                      tr("Une erreur \303\240 \303\251t\303\251 detecter lors de la pr\303\251c\303\251dente \303\251xecution "
                         "de $PRODUCT.\n\nSouhaitez-vous envoyer le rapport d'\303\251rreur pour nous aider \303\240 "
                         "am\303\251liorer l'application ?"),
                      &id, SLOT(endMessage(int, int)), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                      TVantrel::kDayTimeoutSeconds, this);
    m_lastMessageId = id;
    m_crashQuestions << id;
}

// Empties the widgets only. The core-state members keep their values, and so does the address in
// the login form, which is left in place for the next sign-in.
void Vantrel::ActionLoggedOut()
{
    m_settingsPanel->m_emailInfo->clear();
    m_settingsPanel->m_pseudoInfo->clear();
    m_settingsPanel->m_phone->clear();
    m_loginPanel->GetUi().m_mdp->clear();
    m_joinPanel->GetUi().m_codeEdit->GetWidget()->clear();
    m_loginPanel->GetUi().m_rememberMe->setChecked(false);
    m_settingsPanel->m_rememberMe_2->setChecked(false);
}

// Both texts are rebuilt in full, so a later version message replaces the earlier text instead of
// adding to it.
void Vantrel::ActionVersionInfo()
{
    m_aboutText->setText(AboutText(true));
    m_settingsPanel->m_versionInfo->setText(VersionInfoText());
}

// Opens the news dialog and returns at once. The dialog is on the heap with the window as its
// parent because it must outlive this call; closing it and the change log button are handled in
// the two slots connected below.
void Vantrel::ActionWhatsNew()
{
    auto* dialog = new QDialog(this);
    Ui_WhatsNew form;  // the widgets belong to the dialog; the record is not needed after set-up
    form.setupUi(dialog);
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString picture = paths ? paths->GetUserDataFolder() + QStringLiteral("whatsnew.png") : QString();
    const QPixmap news(picture);
    // A null pixmap covers both a missing file and one that can't be decoded. That is only logged:
    // the dialog still opens, without a picture, so the change log button stays within reach.
    if (news.isNull())
        if (C_TMain* main = C_TMain::Get()) main->LogUI(QStringLiteral("ERROR > No news picture ") + picture);
    form.webView->setPixmap(news);
    connect(dialog, SIGNAL(finished(int)), this, SLOT(DialogWNEnd(int)));
    connect(form.m_changeLog, SIGNAL(clicked()), this, SLOT(DialogWNEndChangeLog()));
    dialog->setModal(false);
    dialog->show();
}
