// Core messages: the receiving stage, which keeps the text's fields, and the action stage's
// dispatch. The window never writes a message text to the log: codes 1 and 80 carry passwords.
#include "vantrel.h"

#include "c_tcalltrace.h"
#include "c_tcontactmanager.h"
#include "c_tcontactpanel.h"
#include "c_tmain.h"
#include "c_ttimedmessagebox.h"
#include "s_tguiconf.h"
#include "s_tguicontactlist.h"
#include "s_tguicontactpseudo.h"
#include "s_tguidownloadprogress.h"
#include "s_tguiloginresult.h"
#include "s_tguiprogress.h"
#include "s_tguiproxydetected.h"
#include "tguimessagecodes.h"
#include "tguithread.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace VantrelCoremessagesLocal {
// Turns numbered core messages into window state, then into visible changes. ReceiveCoreMessage
// unpacks a message's text into members of the window; ManageCoreActions takes the same codes with
// a plain number and reads those members back to switch pages, fill labels and open dialogs. For a
// code that uses both, receiving must come first, because the action stage gets no text: the host
// of a proxy request reaches its dialog only through m_proxyAskHost. Some codes, such as an
// unsupported file or a link result, show their box while being received.
QStringList Fields(const QString& text)
{
    // Empty parts are kept so that a blank field does not shift the position of the fields after
    // it; callers index the result by position.
    return text.split(TGuiMessage::kFieldSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// The languages the configuration may name, in the order they are compared. Only the first
// two are offered by the window (French 0, English 1); "pl" always maps to none.
const char* const kLanguageCodes[] = {"fr", "en", "bg", "de", "es", "it", "pt", "pl", "ru", "ro",
                                      "cs", "hu", "no", "fi", "sv", "el", "tr", "nl", "da"};
// The position in kLanguageCodes doubles as the window's language number, so the first two entries
// must stay first. A language found further down, such as "bg" at index 2, is recognised but gives
// -1.
constexpr int kOfferedLanguages = 2;
}  // namespace VantrelCoremessagesLocal
using namespace VantrelCoremessagesLocal;

// Each record type parses the text itself, and where its FromText is tested, a failure returns
// before any member is touched, so the previous values stay. Unknown codes fall to the default and
// change nothing.
void Vantrel::ReceiveCoreMessage(int code, qint64 value, const QString& text)
{
    TASSERT_GUI_THREAD();
    using namespace TGuiMessage;
    switch (code) {
    case CORE_CONF: {
        S_TGuiConf conf;
        if (!conf.FromText(text)) return;
        m_login = conf.m_login;
        m_pseudo = conf.m_pseudo;
        m_phoneNumber = conf.m_phone;
        m_password = conf.m_password;
        m_joinCode = conf.m_joinCode;
        // Two kinds of test are used for the options. Those compared with 1 are off for any other
        // number, those compared with 0 are on for any other number: a stored 2 turns
        // m_rememberPassword off but m_sendCrashReports on.
        m_rememberPassword = conf.m_rememberPassword == 1;
        m_micVolume = int(conf.m_microVolume);
        m_soundVolume = int(conf.m_soundVolume);
        m_micDevice = int(conf.m_microDevice);
        m_soundDevice = int(conf.m_soundDevice);
        m_languageCode = conf.m_language;
        m_sendCrashReports = conf.m_sendCrashReports != 0;
        m_proxyEnabled = conf.m_proxyEnable == 1;
        m_proxyTypeNumber = quint8(conf.m_proxyType);
        m_proxyHost = conf.m_proxyHost;
        m_proxyPort = int(conf.m_proxyPort);
        m_proxyUser = conf.m_proxyUser;
        m_proxyPassword = conf.m_proxyPassword;
        // Sound numbers: 0 launch, 1 message, 2 invitation, 3 enter/leave. The record lists
        // them as launch, invitation, message, enter/leave, so 1 and 2 cross over here.
        m_soundEnabled[0] = conf.m_soundStart == 1;
        m_soundEnabled[2] = conf.m_soundInvite == 1;
        m_soundEnabled[1] = conf.m_soundMessage == 1;
        m_soundEnabled[3] = conf.m_soundEnterLeave == 1;
        // No field of the record is read for slot 4, so every configuration message switches it
        // on.
        m_soundEnabled[4] = true;
        m_startMaximisedOption = conf.m_maximisedAtStartup != 0;
        m_serverPort = int(conf.m_serverPort);
        // An out-of-range volume is replaced by 50, not clamped: 130 becomes 50, not 100. The
        // lower bounds differ, so 0 is kept as a sound volume but turns into 50 for the
        // microphone.
        if (m_micVolume < 1 || m_micVolume > 100) m_micVolume = 50;
        if (m_soundVolume < 0 || m_soundVolume > 100) m_soundVolume = 50;
        // The comparison is exact and case-sensitive. "en" stops at index 1 and gives 1, "de"
        // stops at index 2 and gives -1; a code that is not in the table leaves m_languageIndex as
        // it was.
        for (int i = 0; i < int(std::size(kLanguageCodes)); ++i) {
            if (m_languageCode != QLatin1String(kLanguageCodes[i])) continue;
            m_languageIndex = (i < kOfferedLanguages && m_languageCode != QLatin1String("pl")) ? i : -1;
            break;
        }
        return;
    }
    // Only the account data is kept here. Whether the login succeeded is in the number that the
    // action stage hands to ActionLoginResult.
    case CORE_LOGIN_RESULT: {
        S_TGuiLoginResult account;
        if (!account.FromText(text)) return;
        m_ownRoomKey = account.m_contactRoom;
        m_login = account.m_email;
        m_pseudo = account.m_nickname;
        m_firstName = account.m_firstName;
        m_lastName = account.m_lastName;
        m_companyName = account.m_society;
        m_phoneNumber = account.m_phone;
        m_daysToValidate = int(account.m_daysToConfirm);
        // The contact panel is given the room key too, so it has to be told again wherever
        // m_ownRoomKey changes, as createOkClick also does.
        m_contactPanel->SetOwnRoomKey(m_ownRoomKey);
        return;
    }
    case CORE_CONTACT_LIST: {
        // The old list is dropped before the new text is read, so names from an earlier message
        // never mix with the new ones.
        m_contactList.clear();
        S_TGuiContactList list;
        list.FromText(text);
        // Pair k sits at positions 2k and 2k + 1, and m_contactList keeps that flat layout. With a
        // count of 3 but only 5 entries, k = 0 and k = 1 pass, k = 2 would need position 5 and
        // stops the loop, so 4 strings are taken.
        const QStringList& entries = list.m_entries;
        // The count comes from the contact server's data: only the pairs present are taken.
        for (qint64 k = 0; k < list.m_count && 1 + 2 * k < entries.size(); ++k)
            m_contactList << entries[2 * k] << entries[1 + 2 * k];
        return;
    }
    case CORE_ROOM_ENTERED:
        m_inTable = true;
        m_roomName = text;
        return;
    case CORE_JOIN_REQUEST:
        // Requests are stored under the message's number; a second one with the same number
        // replaces the first text.
        m_joinRequests[value] = text;
        return;
    case CORE_THEME_AVAILABLE:
        m_themeName = text;
        return;
    case CORE_MET_USER:
        m_chatEntryMail = text;
        return;
    // Both codes carry the same record and share one pair of members, so only the latest contact
    // is remembered. CORE_CONTACT_REMOVED overwrites the same m_contactMail.
    case CORE_CONTACT_PSEUDO:
    case CORE_CONTACT_ADDED: {
        S_TGuiContactPseudo contact;
        if (!contact.FromText(text)) return;
        m_contactMail = contact.m_email;
        m_contactPseudo = contact.m_pseudo;
        return;
    }
    case CORE_CONTACT_REMOVED:
        m_contactMail = text;
        return;
    // The text is a hexadecimal contact id, a ";" and one digit: "1f;2" asks for action 2 on
    // contact 31. Anything malformed is dropped without a message.
    case CORE_CONTACT_ACTION: {
        if (!m_contactPanel) return;
        const int separator = text.indexOf(QLatin1Char(';'));
        // Refuses a text with no separator and one that ends right at it, so there is at least one
        // character after it to examine.
        if (separator < 0 || separator == text.size() - 1) return;
        const QString after = text.mid(separator + 1);
        // One digit after the ";", nothing else.
        if (after.size() != 1 || !after.at(0).isDigit()) return;
        bool ok = false;
        // An empty or non-hexadecimal id makes the conversion report failure through ok; testing
        // the number alone could not tell that from a real id of 0.
        const quint64 id = text.left(separator).toULongLong(&ok, 16);
        if (!ok) return;
        C_TMain* main = C_TMain::Get();
        C_TContactManager* contacts = main ? main->GetContactManager() : nullptr;
        if (!contacts) return;
        // The panel works with mail addresses, so the id is first translated by the contact
        // manager.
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
        S_TGuiDownloadProgress progress;
        if (!progress.FromText(text)) return;
        m_downloadAttempt = int(progress.m_attempt);
        m_downloadRatio = float(progress.m_ratio);
        return;
    }
    case CORE_UPLOAD_PROGRESS:
        // Text that is not a number converts to 0, so the ratio falls back to zero rather than
        // keeping its last value.
        m_uploadRatio = text.toFloat();
        return;
    case CORE_CUSTO_RESULT:
        m_custoVersionText = text;
        return;
    case CORE_NETWORK_STATE: {
        const QStringList f = Fields(text);
        // A short text is ignored as a whole, so the five flags are never half updated; fields
        // beyond the fifth are not read. Only the exact text "1" sets a flag.
        if (f.size() < 5) return;
        for (int i = 0; i < 5; ++i) m_networkFlags[i] = f[i] == QLatin1String("1");
        return;
    }
    case CORE_UNSUPPORTED_FILE: {
        const QFileInfo file(text);
        // The suffix is what follows the last dot, in lower case with the dot put back:
        // "Plan.v2.DWG" gives ".dwg" here and "Plan.v2" as the base name. A file without a suffix
        // gives an empty extension instead of a lone dot.
        const QString extension = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix().toLower();
        // Both values go in through a single arg call, so a file name that itself contains "%2" is
        // shown as it is and not taken for a placeholder.
        ShowTimedWarning(this, QCoreApplication::translate("VantrelClass", "Ajout d'un document"),
                         QCoreApplication::translate("VantrelClass",
                                                     "L'extension de fichier \"%1\" n'est pas support\303\251e par le "
                                                     "logiciel. Le fichier %2 n'a pas pu \303\252tre ajout\303\251 \303\240 la table")
                             .arg(extension, file.completeBaseName()),
                         &m_lastMessageId, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    case CORE_PROXY_DETECTED: {
        S_TGuiProxyDetected proxy;
        if (!proxy.FromText(text)) return;
        m_proxyHost = proxy.m_host;
        m_proxyPort = int(proxy.m_port);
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
        // The id is hexadecimal; with no success flag asked for, unreadable text yields 0.
        m_privateChatUserId = text.toULongLong(nullptr, 16);
        return;
    case CORE_PROGRESS: {
        S_TGuiProgress progress;
        if (!progress.FromText(text)) return;
        const int done = int(progress.m_done);
        const int total = int(progress.m_total);
        // Totals have four slots: 0, 1 and 2 have their own and every higher value shares slot 3,
        // so a value of 7 writes slot 3. A negative value stores no total.
        if (value >= 0 && value <= 2)
            m_progressTotals[value] = total;
        else if (value >= 3)
            m_progressTotals[3] = total;
        // A done count of -1 only records the total and leaves the progress display alone. The
        // value is bounded before the cast because a qint64 may not fit in an int.
        if (done != -1) ShowCloseProgress(done, int(qBound<qint64>(-1, value, 1 << 30)));
        // Lets the window repaint in the middle of a long operation. Other pending events are
        // handled here as well, so slots may run and change members before this call returns.
        QCoreApplication::processEvents();
        return;
    }
    case CORE_PROXY_CREDENTIALS:
        m_proxyAskHost = text;
        return;
    case CORE_LINK_FAILED: {
        const QString title = QCoreApplication::translate("VantrelClass", "Lien de salle");
        // Despite the code's name, 0 is the success case: the text is then the link itself and is
        // shown to the user.
        if (value == 0) {
            ShowTimedInformation(this, title,
                                 QCoreApplication::translate(
                                     "VantrelClass", "Le lien a \303\251t\303\251 cr\303\251\303\251 et copier dans le presse-papier.\n\n%1")
                                     .arg(text),
                                 &m_lastMessageId, nullptr, QMessageBox::Ok, QMessageBox::Ok, 86400);
            return;
        }
        // Only the source text is picked here; the translation happens in the call below, so these
        // strings must match the translation keys of the VantrelClass context exactly.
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

// Runs the visible part of a message. The window's own slots also call it directly, for example
// with CORE_LOGIN_RESULT and 101 when an address is malformed. Casting to unsigned lets one
// comparison refuse negative codes as well: -1 becomes 4294967295.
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
    // The sentence goes both to the login panel, where it remains readable after the box is
    // closed, and to a timed warning.
    case CORE_USED_ELSEWHERE:
        m_loggedIn = false;
        ShowCentralPage(TCentralPage::TABLE);
        m_loginPanel->GetUi().m_errorLogin->setText(
            QStringLiteral("<strong>") + tr("Vous \303\252tes actuellement connect\303\251 sur une autre machine.")
            + QStringLiteral("</strong>"));
        ShowTimedWarning(this, tr("D\303\251connexion"),
                         tr("Vous \303\252tes actuellement connect\303\251 sur une autre machine."), &m_lastMessageId,
                         QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case CORE_NO_AUTOLOGIN:
    case CORE_SHOW_TABLE_PAGE: ShowCentralPage(TCentralPage::TABLE); break;
    case CORE_LOGIN_RESULT: ActionLoginResult(res); break;
    case CORE_ACCOUNT_RESULT: ActionAccountResult(res); break;
    case CORE_CONTACT_SERVER: ActionContactServer(res); break;
    case CORE_JOIN_RESULT:
    // The two codes share one handler, which gets the code as well as the result so that it can
    // tell them apart.
    case CORE_CONTACT_CONNECT_RESULT: ActionJoinRefused(action, res); break;
    case CORE_ROOM_ENTERED:
        m_inTable = true;
        m_reconnecting = false;
        // The core may send no room name; the text kept from JoinRoom or from a rename message
        // then stands in. This must come before ShowTableEntered, which reads m_roomName.
        if (m_roomName.isEmpty()) m_roomName = m_roomText;
        ShowTableEntered();
        break;
    case CORE_ROOM_LEFT:
        ShowTableLeft();
        break;
    case CORE_PANEL_MODE:
        initPanelMode();
        // A negative number sets up the panel mode but keeps the current page. The upper bound
        // keeps the cast to int within range.
        if (res >= 0) ShowCentralPage(int(qMin<qint64>(res, 1 << 30)));
        break;
    case CORE_LOG_REPORT:
        // 0 means the report file was written and the user has to mail it, 1 that it was already
        // sent. Other results show nothing.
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
        // The two arrays are parallel: entry i of one belongs to entry i of the other, so a new
        // field needs a place at the same index in both, and the loop's count must follow.
        QLineEdit* const fields[] = {s->m_pseudoInfo, s->m_phone, s->m_firstname, s->m_lastname, s->m_company};
        QString* const members[] = {&m_pseudo, &m_phoneNumber, &m_firstName, &m_lastName, &m_companyName};
        for (int i = 0; i < 5; ++i) {
            // On success the typed values become the account's values; on any other result the
            // boxes go back to the stored ones, which undoes the user's edits.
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
        // No restart is made while either save dialog is on screen.
        if (!m_saveDialog->isVisible() && !m_saveInMeetingDialog->isVisible()) RestartApp();
        break;
    case CORE_PROXY_DETECTED:
        // The marker is replaced before the host box is filled, so the user reads a translated
        // sentence instead.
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
        // The dialog is shown without blocking and deletes itself once closed, so nothing here
        // keeps a pointer to it. The form is only a set of pointers to widgets the dialog owns,
        // which is why it can be a local variable.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        Ui_Proxy form;
        form.setupUi(dialog);
        // The host comes from the receiving stage and the port from this call's number. Both are
        // shown for information and locked with the other proxy settings; the user name and
        // password are what the user can fill in.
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
        // The connection is made by name, so renaming the slot or changing its int parameter still
        // compiles and only fails at run time.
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
