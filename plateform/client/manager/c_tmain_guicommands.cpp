// The GUI command queue and its dispatcher, and the pending back-end log map.
#include "c_tmain.h"

#include "c_taudiomanager.h"
#include "c_tbitmapstream.h"
#include "c_tbitmapstreammanager.h"
#include "c_tcalltrace.h"
#include "c_tcapturewindows.h"
#include "c_tcontactmanager.h"
#include "c_tdropfile.h"
#include "c_thelperlibrary.h"
#include "c_teventmanager.h"
#include "c_tinput.h"
#include "c_tloginmanager.h"
#include "c_tluabridge.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tproxymanager.h"
#include "c_tsaveandexport.h"
#include "i_tadmingui.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "s_tguicommandreader.h"
#include "s_tguicontactpseudo.h"
#include "s_tguiproxydetected.h"
#include "s_tproxyentry.h"
#include "s_tsessionallowuser.h"
#include "tconfoptions.h"
#include "tevent.h"
#include "tguicommandcodes.h"
#include "tguimessagecodes.h"
#include "tlog.h"
#include "tscripteventtypes.h"
#include "tsystemutils.h"

#include <QImage>
#include <QMutexLocker>

namespace {


// The text of command 13 that runs the last room connection again.
const QString kRoomReconnectText = QStringLiteral("#room_reconnect#");
// Login status posted when an account creation failed.
constexpr int kLoginStatusCreateFailed = 5;

// "option n := value": the store only, without the option's effects.
void SetOptionText(C_TMain& main, int n, int value, bool save = false)
{
    // A bool passed as value arrives as 1 or 0 and is stored as that digit.
    main.SetConfString(MakeConfKey(n), QString::number(value), save);
}

// The local user's answer to a room entry (ALLOW_USER_ENTER), through the room-server
// manager; nothing without one.
void SendAllowUser(quint64 userId, bool answer, const QByteArray& data, bool withSession)
{
    // The answer carries the user id and decision for GUI_ALLOW_USER, or the typed password in
    // m_data for GUI_ROOM_PASSWORD.
    I_TServersManager* servers = I_TServersManager::Get();
    if (!servers) return;
    S_TSessionAllowUser allow;
    if (withSession) allow.session_id = servers->GetSessionID();
    allow.user_id = userId;
    allow.answer = answer ? 1 : 0;
    allow.m_data = data;
    servers->TSendMessage(&allow);
}

// GUI_APPLY_SETTINGS: the settings page's audio, notification and start options.
void ApplySettings(C_TMain& main, S_TGUICommandReader& r)
{
    // The reads follow the order in which the window writes the fields, so none can be moved or
    // dropped, not even the unused text at the end. Nothing is applied until Complete has
    // confirmed the whole payload, so a truncated command changes no setting.
    const quint16 microVolume = r.U16();
    const quint16 speakerVolume = r.U16();
    const bool rememberPassword = r.Flag();
    const bool authoriseCrash = r.Flag();
    const bool soundAtStart = r.Flag();
    const bool soundOnInvite = r.Flag();
    const bool soundOnMessage = r.Flag();
    const bool soundOnEnterLeave = r.Flag();
    const bool maximised = r.Flag();
    r.Text();  // sent empty, not used
    if (!r.Complete()) return;

    C_TAudioManager* audio = main.GetAudioManager();
    // Without an audio engine the volumes are still stored; only the signals that change the
    // running sound are left out.
    const bool engine = audio && audio->HasEngine();
    if (engine) emit audio->S_SetMicroVolume(microVolume);
    SetOptionText(main, TConfOption::MICRO_VOLUME, microVolume);
    if (engine) emit audio->S_SetSpeakerVolume(speakerVolume);
    SetOptionText(main, TConfOption::SOUND_VOLUME, speakerVolume);
    SetOptionText(main, TConfOption::AUTHORIZE_SENDCRASH, authoriseCrash);
    // Clearing the box forgets the stored password at once, before the save that closes this group
    // of options.
    if (!rememberPassword) main.SetConfString(QStringLiteral("Pswd"), QString());
    SetOptionText(main, TConfOption::REMEMBER_PASSWD, rememberPassword);
    SetOptionText(main, TConfOption::SOUND_ENABLE_START, soundAtStart);
    SetOptionText(main, TConfOption::SOUND_ENABLE_INVITE, soundOnInvite);
    SetOptionText(main, TConfOption::SOUND_ENABLE_MESSAGE, soundOnMessage);
    SetOptionText(main, TConfOption::SOUND_ENABLE_ENTERLEAVE, soundOnEnterLeave);
    // The earlier calls leave save at false; this one passes true, so the group ends with a single
    // save request.
    SetOptionText(main, TConfOption::MAXIMISED_AT_STARTUP, maximised, true);
    if (!rememberPassword) return;
    // Without the back-end client there is no password to keep: the stored one stays.
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) main.SetConfString(QStringLiteral("Pswd"), backEnd->GetPassword(), true);
}

// GUI_APPLY_PROXY: the proxy settings, after the proxy manager had its say (automatic discovery may
// replace the host and port).
void ApplyProxy(C_TMain& main, S_TGUICommandReader& r)
{
    // The entry is filled completely before use because ManageProxy takes it as a whole.
    S_TProxyEntry entry;
    entry.m_host = r.Text();
    entry.m_port = r.U16();
    entry.m_user = r.Text();
    entry.m_password = r.Text();
    entry.m_type = r.Byte();
    const bool enabled = r.Flag();
    const quint16 serverPort = r.U16();
    if (!r.Complete()) return;

    // This has to come before the stores and the message below, which read the entry again and
    // must see the host and port the manager settled on. Without a manager the typed values go
    // through unchanged.
    if (C_TProxyManager* proxy = main.GetProxyManager()) proxy->ManageProxy(enabled, entry);
    // Goes straight to the store, while the type and the ports below use SetConfOption and so get
    // the effects that option changes carry.
    SetOptionText(main, TConfOption::PROXY_ENABLE, enabled);
    main.SetConfOption(TConfOption::PROXY_TYPE, entry.m_type);
    main.SetConfString(QStringLiteral("ProxyHost"), entry.m_host);
    main.SetConfOption(TConfOption::PROXY_PORT, entry.m_port);
    main.SetConfString(QStringLiteral("ProxyUser"), entry.m_user);
    main.SetConfString(QStringLiteral("ProxyPswd"), entry.m_password);
    // Sends the final host and port back, so that the page shows what was stored even if it
    // differs from what the user typed.
    main.SendToGUI(TGuiMessage::CORE_PROXY_DETECTED, 0, S_TGuiProxyDetected(entry.m_host, entry.m_port).ToText());
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->SetForcedServerPort(serverPort);
    // The last store of the group, and the one that asks for the save.
    main.SetConfOption(TConfOption::SERVER_PORT, serverPort, true);
}

// GUI_INVITE: an invitation sent to an address, once per address.
void SendInvitation(C_TMain& main, S_TGUICommandReader& r)
{
    const QString email = r.Text();
    const QString message = r.Text();
    // An empty message is allowed; an empty address or a truncated command ends here without a
    // reply to the window.
    if (!r.Complete() || email.isEmpty()) return;
    if (C_TContactManager* contacts = main.GetContactManager()) contacts->Invite(email, message);
}

}  // namespace

// Nothing is executed here, so queuing from inside a handler does not start a second handler in
// the middle of the first. The command waits for ManageGUICommands.
void C_TMain::QueueGUICommand(const QByteArray& command)
{
    m_guiCommands.append(command);
}

void C_TMain::ManageGUICommands()
{
    // Commands queued by a handler run in this same drain, after the ones before them.
    while (!m_guiCommands.isEmpty()) {
        // The command leaves the list before it runs, so the handler may append to the list
        // without affecting the bytes being read. The loop ends when the list is empty, so a
        // handler that queued a new command each time it ran would keep it going.
        const QByteArray command = m_guiCommands.takeFirst();
        ExecuteGUICommand(command);
    }
}

// Runs one command: the reader yields the code, then the payload fields in the order they are
// asked for, so the sequence of reads in a case is the format of that command. Cases that must not
// act on a truncated payload test Complete before their first effect. Nothing follows the switch,
// so return and break end a command alike.
void C_TMain::ExecuteGUICommand(const QByteArray& command)
{
    S_TGUICommandReader r(command);
    if (!r.HasCode()) {
        TLOG_WARNING(QStringLiteral("C_TMain::ManageGUICommands() > GUI command without a code (%1 bytes), dropped")
                         .arg(command.size()));
        return;
    }
    // May be null; the cases below that use it test it first.
    C_TNoluBE* backEnd = C_TNoluBE::Get();

    switch (r.Code()) {
    case TGuiCommand::GUI_EXIT:
        Exit();
        break;
    case TGuiCommand::GUI_SEND_CONF:
        SendConfToGUI();
        break;
    case TGuiCommand::GUI_LOGIN: {
        const QString login = r.Text();
        const QString password = r.Text();
        const bool remember = r.Flag();
        if (!r.Complete()) return;
        // The choice is saved before the login is requested, so it is already in place while the
        // login runs.
        SetConfOption(TConfOption::REMEMBER_PASSWD, remember, true);
        if (C_TLoginManager* loginManager = C_TLoginManager::GetInstance()) loginManager->RequestLogin(login, password);
        break;
    }
    case TGuiCommand::GUI_CREATE_ACCOUNT: {
        QString fields[8];  // email, nickname, first name, last name, society, phone, password, confirmation
        // The loop fills the array in payload order, and the indexes passed to CreateAccount rely
        // on it: 0 is the e-mail, 6 the password and 7 its confirmation.
        for (QString& field : fields) field = r.Text();
        if (!backEnd) return;
        const int result = backEnd->CreateAccount(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                                                  fields[6], fields[7]);
        // A failure is also posted as a login status event; a success posts none here. The window
        // gets the result code in both cases.
        if (result != 0 && m_eventManager) {
            TEvent event(TScriptEvent::OnLoginStatusChanged);
            event.m_value = kLoginStatusCreateFailed;
            m_eventManager->PostEvent(event);
        }
        SendToGUI(TGuiMessage::CORE_ACCOUNT_RESULT, result, QString());
        break;
    }
    case TGuiCommand::GUI_LOAD_MAIN_PACKAGE:
        LoadMainPackage();
        break;
    case TGuiCommand::GUI_REJOIN_ROOM: {
        const QString roomReference = r.Text();
        const QString password = r.Text();
        // An empty reference and the reconnect marker both go to RejoinRoom, and the password is
        // ignored there. Any other text, such as "abc", is treated as a typed code.
        if (roomReference.isEmpty() || roomReference == kRoomReconnectText) {
            RejoinRoom(roomReference);
            break;
        }
        // A code the user typed: joined by code on a step while signed in, as a code from
        // the command line is, so the window's loading page gets its answer.
        TTRACE(QStringLiteral("C_TMain::SetPendingJoinCode(%1)").arg(roomReference));
        SetPendingJoinCode(roomReference);
        // Kept beside the code for the join that follows later. It is overwritten even when empty,
        // so a password typed for an earlier code does not stay behind.
        m_joinPassword = password;
        break;
    }
    case TGuiCommand::GUI_ALLOW_USER: {
        const quint64 userId = r.U64();
        const bool answer = r.Flag();
        if (!r.Complete()) return;
        // The answer belongs to the current session, so its id is sent along; there is no extra
        // data.
        SendAllowUser(userId, answer, QByteArray(), true);
        break;
    }
    case TGuiCommand::GUI_SEND_LOG:
        // The false marks a manual send, so the user gets a report, and on failure the folder
        // holding the archive is opened.
        SendLog(r.Text(), false);
        break;
    case TGuiCommand::GUI_APPLY_SETTINGS:
        ApplySettings(*this, r);
        break;
    case TGuiCommand::GUI_APPLY_PROXY:
        ApplyProxy(*this, r);
        break;
    case TGuiCommand::GUI_SEND_FEEDBACK: {
        const quint16 rating = r.U16();
        const QString suggestion = r.Text();
        if (!r.Complete() || !backEnd) return;
        // The rating is logged for each complete feedback command, the suggestion only when the
        // user wrote one, as two separate entries.
        backEnd->LogInfo(QStringLiteral("FEEDBACK_GLOBAL"), QString::number(rating));
        if (!suggestion.isEmpty()) backEnd->LogInfo(QStringLiteral("FEEDBACK_SUGGEST"), suggestion);
        break;
    }
    case TGuiCommand::GUI_RESET_PASSWORD: {
        const QString email = r.Text();
        if (backEnd) backEnd->ResetPassword(email);
        break;
    }
    case TGuiCommand::GUI_RESEND_CONFIRMATION:
        if (backEnd) backEnd->ResendConfirmation();
        break;
    case TGuiCommand::GUI_ADD_CONTACT: {
        const QString email = r.Text();
        if (!email.isEmpty() && m_contactManager) m_contactManager->AddContact(email);
        break;
    }
    case TGuiCommand::GUI_ACCEPT_INVITATION: {
        const QString email = r.Text();
        if (email.isEmpty() || !m_contactManager) return;
        m_contactManager->AcceptInvitation(email);
        break;
    }
    case TGuiCommand::GUI_SET_CONTACT_PSEUDO: {
        // The nickname comes first in the payload, but the calls below take the e-mail first. Both
        // are QString, so the compiler would not notice a swap.
        const QString nickname = r.Text();
        const QString email = r.Text();
        if (m_contactManager) m_contactManager->SetContactNick(email, nickname);
        SendToGUI(TGuiMessage::CORE_CONTACT_PSEUDO, 0, S_TGuiContactPseudo(email, nickname).ToText());
        // Each address has its own key, made by appending it to the prefix. The nickname is stored
        // and the window updated even without a contact manager.
        SetConfString(QStringLiteral("CONTACT_PSEUDO_") + email, nickname, true);
        break;
    }
    case TGuiCommand::GUI_UPDATE_ACCOUNT: {
        // The order matches the last five arguments of UpdateAccount, so fields[0] is the nickname
        // and fields[4] the phone.
        QString fields[5];  // nickname, first name, last name, society, phone
        for (QString& field : fields) field = r.Text();
        if (!backEnd) return;
        // An empty e-mail and language leave them unchanged.
        const int result =
            backEnd->UpdateAccount(QString(), QString(), fields[0], fields[1], fields[2], fields[3], fields[4]);
        SendToGUI(TGuiMessage::CORE_ACCOUNT_UPDATED, result, QString());
        break;
    }
    case TGuiCommand::GUI_REMOVE_CONTACT: {
        const QString email = r.Text();
        // Leaving here also skips the message below, so the window is not told of a removal that
        // was never requested.
        if (email.isEmpty() || !m_contactManager) return;
        m_contactManager->RemoveContact(email);
        SendToGUI(TGuiMessage::CORE_CONTACT_REMOVED, 0, email);
        break;
    }
    case TGuiCommand::GUI_INVITE:
        SendInvitation(*this, r);
        break;
    case TGuiCommand::GUI_RESET_NETWORK:
        if (m_networkManager) m_networkManager->ResetOK();
        break;
    case TGuiCommand::GUI_TAKE_SCREENSHOT:
        if (m_dropManager) m_dropManager->PasteScreenShot();
        break;
    case TGuiCommand::GUI_PROJECTOR_UPDATE: {
        const quint16 x = r.U16();
        const quint16 y = r.U16();
        const bool shown = r.Flag();
        if (!r.Complete()) return;
        // The display scale of the capture window in percent: 100 without a capture window,
        // and without the helper library (always so on Linux).
        C_TCaptureWindows* capture = m_gui ? m_gui->GetCaptureWindow() : nullptr;
        // A percentage applied with integer arithmetic, which drops the fraction: at 150, x = 200
        // becomes 300 and y = 101 becomes 151. At 100 the coordinates pass through unchanged.
        const int scale = capture ? GetWindowDPIScale(capture->winId()) : C_THelperLibrary::kDefaultScale;
        // The update reaches the script of the current package; if the manager, the package or its
        // bridge is absent, it is dropped and the rest of the case still runs.
        if (I_TPackageManager* packages = I_TPackageManager::Get()) {
            if (C_TPackage* package = packages->GetCurrentPackage()) {
                if (C_TLUABridge* bridge = package->GetScriptBridge())
                    bridge->ProjectorUpdate(x * scale / 100, y * scale / 100, shown);
            }
        }
        // Showing the projector stops the screen-share stream, whether or not a script received
        // the update. Hiding it does not start the stream again.
        if (shown && m_bitmapStreamManager) {
            if (C_TBitmapStream* stream = m_bitmapStreamManager->GetBitmapStream(C_TBitmapStream::kScreenShare)) stream->Stop();
        }
        break;
    }
    case TGuiCommand::GUI_CRASH_ANSWER: {
        const bool send = r.Flag();
        if (!r.Complete()) return;
        // The answer to the question TestCrash put to the window. Agreeing uploads the dump;
        // refusing deletes it, so the same dump does not raise the question again.
        if (send)
            TestCrash(true, false);
        else
            TestCrash(false, true);
        break;
    }
    case TGuiCommand::GUI_START_AUDIO_TEST:
        if (m_audioManager) m_audioManager->RestartAudio(true);
        break;
    case TGuiCommand::GUI_STOP_AUDIO_TEST:
        // The end of the settings page's audio test; a session's audio keeps running.
        if (m_audioManager && !m_audioManager->m_sessionAudio) emit m_audioManager->S_StopAudio();
        break;
    case TGuiCommand::GUI_SHOW_CHAT: {
        const bool set = r.Flag();
        const quint64 id = r.U64();
        if (!r.Complete()) return;
        // The id is sent as hexadecimal text, so 255 becomes "ff". When the flag is clear the id
        // is ignored, yet it must still be in the payload to pass the Complete test.
        if (set)
            SendToGUI(TGuiMessage::CORE_SHOW_CHAT, 1, QString::number(id, 16));
        else
            SendToGUI(TGuiMessage::CORE_SHOW_CHAT, 0, QString());
        break;
    }
    case TGuiCommand::GUI_VIRTUAL_KEYBOARD_TEXT: {
        const QString text = r.Text();
        if (C_TInput* input = C_TInput::GetInstance()) input->SetCommitString(text);
        break;
    }
    case TGuiCommand::GUI_CLOSE_VIRTUAL_KEYBOARD:
        if (C_TInput* input = C_TInput::GetInstance()) input->CloseVirtualKeyboard();
        break;
    case TGuiCommand::GUI_SAVE_AND_EXPORT: {
        const bool save = r.Flag();
        const bool exportTable = r.Flag();
        if (!r.Complete() || !m_saveAndExport) return;
        // Only the two requests are recorded here; no saving or exporting happens in this case.
        // Both fields are overwritten, so a clear flag also resets one set by an earlier command.
        m_saveAndExport->m_saveRequested = save;
        m_saveAndExport->m_exportRequested = exportTable;
        break;
    }
    case TGuiCommand::GUI_ROOM_PASSWORD:
        // The room password the user typed; the session and user ids stay at their defaults.
        SendAllowUser(0, false, r.Bytes(), false);
        break;
    default:
        break;  // not a command of the core
    }
}

// Hands back the answer of TryPut, from which the caller learns whether the entry was accepted.
bool C_TMain::SetPendingLog(const QString& key, const QString& value)
{
    return m_pendingLogs.TryPut(key, value);
}

// Returns a copy, so the caller can go through it freely and the entries still wait for
// FlushPendingLogs.
QMap<QString, QString> C_TMain::GetPendingLogs()
{
    return m_pendingLogs.Copy();
}

void C_TMain::FlushPendingLogs()
{
    // The entries are taken out together before the first LogInfo call, so one added during the
    // loop waits for the next flush. QMap iterates by key, so they are sent in key order and not
    // in the order they were added.
    const QMap<QString, QString> pending = m_pendingLogs.Take();
    if (pending.isEmpty()) return;
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) backEnd->LogInfo(it.key(), it.value());
}
