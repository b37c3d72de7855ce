// Core messages: the receiving stage, which keeps the text's fields, and the action stage's
// dispatch. The window never writes a message text to the log: codes 1 and 80 carry passwords.
#include "vantrel.h"

#include "c_tcalltrace.h"
#include "c_tcontactmanager.h"
#include "c_tcontactpanel.h"
#include "c_thomescreenstandin.h"
#include "c_tmain.h"
#include "c_ttimedmessagebox.h"
#include "tguimessagecodes.h"
#include "tguithread.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace VantrelCoremessagesLocal {
QStringList Fields(const QString& text)
{
    return text.split(TGuiMessage::kFieldSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// The languages the configuration may name, in the order they are compared. Only the first
// two are offered by the window (French 0, English 1); "pl" always maps to none.
const char* const kLanguageCodes[] = {"fr", "en", "bg", "de", "es", "it", "pt", "pl", "ru", "ro",
                                      "cs", "hu", "no", "fi", "sv", "el", "tr", "nl", "da"};
constexpr int kOfferedLanguages = 2;
constexpr int kConfFieldCount = 24;
constexpr int kLoginFieldCount = 8;
}  // namespace VantrelCoremessagesLocal
using namespace VantrelCoremessagesLocal;

void Vantrel::ReceiveCoreMessage(int code, qint64 value, const QString& text)
{
    TASSERT_GUI_THREAD();
    using namespace TGuiMessage;
    switch (code) {
    case CORE_CONF: {
        const QStringList f = Fields(text);
        if (f.size() < kConfFieldCount) return;
        m_login = f[0];
        m_pseudo = f[1];
        m_phoneNumber = f[2];
        m_password = f[3];
        m_joinCode = f[4];
        m_rememberPassword = f[5] == QLatin1String("1");
        m_micVolume = f[6].toInt();
        m_soundVolume = f[7].toInt();
        m_micDevice = f[8].toInt();
        m_soundDevice = f[9].toInt();
        m_languageCode = f[10];
        m_sendCrashReports = f[11] != QLatin1String("0");
        m_proxyEnabled = f[12] == QLatin1String("1");
        m_proxyTypeNumber = quint8(f[13].toInt());
        m_proxyHost = f[14];
        m_proxyPort = f[15].toInt();
        m_proxyUser = f[16];
        m_proxyPassword = f[17];
        // Sound numbers: 0 launch, 1 message, 2 invitation, 3 enter/leave. The fields come as
        // launch, invitation, message, enter/leave, so 19 and 20 cross over here.
        m_soundEnabled[0] = f[18] == QLatin1String("1");
        m_soundEnabled[2] = f[19] == QLatin1String("1");
        m_soundEnabled[1] = f[20] == QLatin1String("1");
        m_soundEnabled[3] = f[21] == QLatin1String("1");
        m_soundEnabled[4] = true;
        m_startMaximisedOption = f[22] != QLatin1String("0");
        m_serverPort = f[23].toInt();
        if (m_micVolume < 1 || m_micVolume > 100) m_micVolume = 50;
        if (m_soundVolume < 0 || m_soundVolume > 100) m_soundVolume = 50;
        for (int i = 0; i < int(std::size(kLanguageCodes)); ++i) {
            if (m_languageCode != QLatin1String(kLanguageCodes[i])) continue;
            m_languageIndex = (i < kOfferedLanguages && m_languageCode != QLatin1String("pl")) ? i : -1;
            break;
        }
        return;
    }
    case CORE_LOGIN_RESULT: {
        const QStringList f = Fields(text);
        if (f.size() < kLoginFieldCount) return;
        m_ownRoomKey = f[0];
        m_login = f[1];
        m_pseudo = f[2];
        m_firstName = f[3];
        m_lastName = f[4];
        m_companyName = f[5];
        m_phoneNumber = f[6];
        m_daysToValidate = f[7].toInt();
        m_contactPanel->SetOwnRoomKey(m_ownRoomKey);
        return;
    }
    case CORE_CONTACT_LIST: {
        m_contactList.clear();
        const QStringList f = Fields(text);
        const qint64 count = f[0].toLongLong();
        // The count comes from the contact server's data: only the pairs present are taken.
        for (qint64 k = 0; k < count && 2 + 2 * k < f.size(); ++k) m_contactList << f[1 + 2 * k] << f[2 + 2 * k];
        return;
    }
    case CORE_ROOM_ENTERED:
        m_inTable = true;
        m_roomName = text;
        return;
    case CORE_JOIN_REQUEST:
        m_joinRequests[value] = text;
        return;
    case CORE_THEME_AVAILABLE:
        m_themeName = text;
        return;
    case CORE_MET_USER:
        m_chatEntryMail = text;
        return;
    case CORE_CONTACT_PSEUDO:
    case CORE_CONTACT_ADDED: {
        const QStringList f = Fields(text);
        if (f.size() < 2) return;
        m_contactMail = f[0];
        m_contactPseudo = f[1];
        return;
    }
    case CORE_CONTACT_REMOVED:
        m_contactMail = text;
        return;
    case CORE_CONTACT_ACTION: {
        if (!m_contactPanel) return;
        const int separator = text.indexOf(QLatin1Char(';'));
        if (separator < 0 || separator == text.size() - 1) return;
        const QString after = text.mid(separator + 1);
        // One digit after the ";", nothing else.
        if (after.size() != 1 || !after.at(0).isDigit()) return;
        bool ok = false;
        const quint64 id = text.left(separator).toULongLong(&ok, 16);
        if (!ok) return;
        C_TMain* main = C_TMain::Get();
        C_TContactManager* contacts = main ? main->GetContactManager() : nullptr;
        if (!contacts) return;
        m_contactPanel->EditContact(contacts->GetEmail(id), after.toInt());
        return;
    }
    case CORE_INVITE_UNREGISTERED:
        m_unregisteredMails << text;
        return;
    case CORE_CONTACT_STATUS:
        m_contactStatusMail = text;
        return;
    case CORE_DOWNLOAD_PROGRESS: {
        const QStringList f = Fields(text);
        if (f.size() < 2) return;
        m_downloadAttempt = f[0].toInt();
        m_downloadRatio = f[1].toFloat();
        return;
    }
    case CORE_UPLOAD_PROGRESS:
        m_uploadRatio = text.toFloat();
        return;
    case CORE_CUSTO_RESULT:
        m_custoVersionText = text;
        return;
    case CORE_NETWORK_STATE: {
        const QStringList f = Fields(text);
        if (f.size() < 5) return;
        for (int i = 0; i < 5; ++i) m_networkFlags[i] = f[i] == QLatin1String("1");
        return;
    }
    case CORE_UNSUPPORTED_FILE: {
        const QFileInfo file(text);
        const QString extension = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix().toLower();
        ShowTimedWarning(this, QCoreApplication::translate("VantrelClass", "Ajout d'un document"),
                         QCoreApplication::translate("VantrelClass",
                                                     "L'extension de fichier \"%1\" n'est pas support\303\251e par le "
                                                     "logiciel. Le fichier %2 n'a pas pu \303\252tre ajout\303\251 \303\240 la table")
                             .arg(extension, file.completeBaseName()),
                         &m_lastMessageId, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    case CORE_PROXY_DETECTED: {
        const QStringList f = Fields(text);
        if (f.size() < 2) return;
        m_proxyHost = f[0];
        m_proxyPort = f[1].toInt();
        return;
    }
    case CORE_SAVE_SYNC_ERROR:
        ShowTimedCritical(this, QCoreApplication::translate("VantrelClass", "QVR_ERROR_SYNCHRONIZE_SAVE_TTILE"),
                          QCoreApplication::translate("VantrelClass", "QVR_ERROR_SYNCHRONIZE_SAVE_MSG"), &m_lastMessageId,
                          QMessageBox::Ok, QMessageBox::Ok);
        return;
    case CORE_RENAME_MEETING:
        m_roomText = text;
        return;
    case CORE_SHOW_CHAT:
        m_privateChatUserId = text.toULongLong(nullptr, 16);
        return;
    case CORE_PROGRESS: {
        const QStringList f = Fields(text);
        if (f.size() < 2) return;
        const int done = f[0].toInt();
        const int total = f[1].toInt();
        if (value >= 0 && value <= 2)
            m_progressTotals[value] = total;
        else if (value >= 3)
            m_progressTotals[3] = total;
        if (done != -1) ShowCloseProgress(done, int(qBound<qint64>(-1, value, 1 << 30)));
        QCoreApplication::processEvents();
        return;
    }
    case CORE_PROXY_CREDENTIALS:
        m_proxyAskHost = text;
        return;
    case CORE_LINK_FAILED: {
        const QString title = QCoreApplication::translate("VantrelClass", "Lien de salle");
        if (value == 0) {
            ShowTimedInformation(this, title,
                                 QCoreApplication::translate(
                                     "VantrelClass", "Le lien a \303\251t\303\251 cr\303\251\303\251 et copier dans le presse-papier.\n\n%1")
                                     .arg(text),
                                 &m_lastMessageId, nullptr, QMessageBox::Ok, QMessageBox::Ok, 86400);
            return;
        }
        const char* message = value == 108   ? "Les param\303\250tres sont invalides."
                              : value == 403 ? "Vous n'\303\252tes pas authoris\303\251 \303\240 cr\303\251er un lien sur cette salle."
                                             : "Impossible d'effectuer cette op\303\251ration.";
        ShowTimedWarning(this, title, QCoreApplication::translate("VantrelClass", message), &m_lastMessageId,
                         QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    default:
        return;
    }
}

void Vantrel::ManageCoreActions(int action, qint64 res)
{
    TASSERT_GUI_THREAD();
    using namespace TGuiMessage;
    // Codes outside 0-95 end after the receiving stage.
    if (quint32(action) > quint32(kLastActionCode)) return;
    switch (action) {
    case CORE_QUIT: QuitApplication(); break;
    case CORE_CONF: ActionConf(); break;
    case CORE_STARTED: ActionStarted(res); break;
    case CORE_USED_ELSEWHERE:
        m_loggedIn = false;
        ShowCentralPage(6);
        m_loginPanel->GetUi().m_errorLogin->setText(
            QStringLiteral("<strong>") + tr("Vous \303\252tes actuellement connect\303\251 sur une autre machine.")
            + QStringLiteral("</strong>"));
        ShowTimedWarning(this, tr("D\303\251connexion"),
                         tr("Vous \303\252tes actuellement connect\303\251 sur une autre machine."), &m_lastMessageId,
                         QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case CORE_NO_AUTOLOGIN:
    case CORE_SHOW_TABLE_PAGE: ShowCentralPage(6); break;
    case CORE_LOGIN_RESULT: ActionLoginResult(res); break;
    case CORE_ACCOUNT_RESULT: ActionAccountResult(res); break;
    case CORE_CONTACT_SERVER: ActionContactServer(res); break;
    case CORE_JOIN_RESULT:
    case CORE_CONTACT_CONNECT_RESULT: ActionJoinRefused(action, res); break;
    case CORE_ROOM_ENTERED:
        m_inTable = true;
        m_reconnecting = false;
        if (m_roomName.isEmpty()) m_roomName = m_roomText;
        ShowTableEntered();
        break;
    case CORE_ROOM_LEFT:
        ShowTableLeft();
        if (m_homeScreen) m_homeScreen->OnTableLeft(m_loggedIn);
        break;
    case CORE_PANEL_MODE:
        initPanelMode();
        if (res >= 0) ShowCentralPage(int(qMin<qint64>(res, 1 << 30)));
        break;
    case CORE_LOG_REPORT:
        if (res == 0 || res == 1)
            ShowTimedInformation(
                this, tr("Cr\303\251er un rapport d'erreur"),
                res == 0 ? tr("\nLe fichier de rapport a \303\251t\303\251 cr\303\251\303\251.\n\nEnvoyez le par mail \303\240 "
                              "$SUPPORT_EMAIL en d\303\251crivant l'incident afin de nous aider \303\240 sa r\303\251solution.")
                         : tr("\nLe fichier de rapport a \303\251t\303\251 envoy\303\251."),
                &m_lastMessageId, nullptr, QMessageBox::Ok, QMessageBox::Ok, 86400);
        break;
    case CORE_ACCOUNT_UPDATED: {
        C_TSettingsPanel* s = m_settingsPanel;
        QLineEdit* const fields[] = {s->m_pseudoInfo, s->m_phone, s->m_firstname, s->m_lastname, s->m_company};
        QString* const members[] = {&m_pseudo, &m_phoneNumber, &m_firstName, &m_lastName, &m_companyName};
        for (int i = 0; i < 5; ++i) {
            if (res == 0)
                *members[i] = fields[i]->text();
            else
                fields[i]->setText(*members[i]);
        }
        break;
    }
    case CORE_DOWNLOAD_PROGRESS: ActionDownloadProgress(res); break;
    case CORE_LOADING_PROGRESS: ActionLoadingProgress(res); break;
    case CORE_UPGRADE_REQUIRED: ActionUpgradeRequired(); break;
    case CORE_NETWORK_STATE: ActionNetworkState(); break;
    case CORE_MAINTENANCE: ActionMaintenance(res); break;
    case CORE_RESTART_NEEDED:
        if (!m_saveDialog->isVisible() && !m_saveInMeetingDialog->isVisible()) RestartApp();
        break;
    case CORE_PROXY_DETECTED:
        if (m_proxyHost == QLatin1String("#NOPROXY#")) m_proxyHost = tr("Aucun proxy d\303\251tect\303\251");
        m_proxyUi.m_host->setText(m_proxyHost);
        m_proxyUi.m_port->setText(QString::number(m_proxyPort));
        break;
    case CORE_CRASH_FOUND: ActionCrashFound(); break;
    case CORE_WHATS_NEW: ActionWhatsNew(); break;
    case CORE_LOGGED_OUT: ActionLoggedOut(); break;
    case CORE_PROXY_CREDENTIALS: {
        if (C_TMain* main = C_TMain::Get()) main->HideSplash();
        auto* dialog = new QDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        Ui_Proxy form;
        form.setupUi(dialog);
        form.m_enableProxy->setChecked(true);
        form.m_enableProxy->setEnabled(false);
        form.m_host->setText(m_proxyAskHost);
        form.m_host->setEnabled(false);
        form.m_port->setText(QString::number(res));
        form.m_port->setEnabled(false);
        form.m_user->setEnabled(true);
        form.m_pwd->setEnabled(true);
        form.m_proxyType->setEnabled(false);
        form.m_portCombo->setEnabled(false);
        connect(dialog, SIGNAL(finished(int)), this, SLOT(DialogProxyAskCredentialEnd(int)));
        dialog->setModal(true);
        dialog->show();
        break;
    }
    case CORE_VERSION_CHANGED: ActionVersionInfo(); break;
    case CORE_CONNECT_STEP:
        ui.labelLoading->setText(res == 1   ? tr("Connexion en cours...")
                                 : res == 2 ? tr("Demande d'autorisation...")
                                            : tr("CHARGEMENT"));
        break;
    case CORE_FILES_UNREADABLE:
        ShowTimedCritical(this, QCoreApplication::translate("ChatClass", "Erreur"),
                          tr("Probl\303\250me d'acc\303\250s aux fichier de $PRODUCT. Veuillez contacter le support \303\240 "
                             "$SUPPORT_EMAIL."),
                          &m_lastMessageId, QMessageBox::Ok, QMessageBox::NoButton);
        break;
    // The actions of the room, session, contact, chat, media and tool work that come later.
    case CORE_CONTACT_LIST:
    case CORE_ASK_ROOM_LINK:
    case CORE_JOIN_REQUEST:
    case CORE_QUIT_TABLE:
    case CORE_TABLE_ENDED:
    case CORE_THEME_AVAILABLE:
    case CORE_MET_USER:
    case CORE_CONTACT_PSEUDO:
    case CORE_CONTACT_REMOVED:
    case CORE_INVITE_UNREGISTERED:
    case CORE_CONTACT_STATUS:
    case CORE_CONTACT_ADDED:
    case CORE_UPLOAD_PROGRESS:
    case CORE_CUSTO_RESULT:
    case CORE_MIC_LEVEL:
    case CORE_SCREEN_SHARE:
    case CORE_SCREEN_SHARE_PLAY:
    case CORE_VIDEO_CONF:
    case CORE_LOAD_MEETING:
    case CORE_RENAME_MEETING:
    case CORE_DELETE_MEETING:
    case CORE_LOAD_CUSTOM_MEETING:
    case CORE_SHOW_CHAT:
    case CORE_ASK_TO_SAVE:
    case CORE_UNDO_REDO_STATE:
    case CORE_REFRESH_CAMS:
    case CORE_TOGGLE_DEDOCK:
    case CORE_VISIO_MODE:
    case CORE_ROOM_PASSWORD:
    case CORE_VIDEO_RECEIVE:
    case CORE_ALREADY_IN_ROOM:
        TSTANDIN(QStringLiteral("Vantrel::ManageCoreActions(%1)").arg(action));
        break;
    default: break;
    }
}
