// The controller's session lifecycle: the two halves of a table's start, the end of a table
// with its reason, the reset back to the home package, logout, the pending joins and the join
// of the user's own contact server.
#include "c_tmain.h"
#include "tconfoptions.h"
#include "tconnectionstatus.h"
#include "tcontactpresence.h"
#include "tendreasons.h"

#include "c_taudiomanager.h"
#include "c_tautosave.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbitmapstreammanager.h"
#include "c_tchatmanager.h"
#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_tdesktop.h"
#include "c_teventmanager.h"
#include "c_tinput.h"
#include "c_tloginmanager.h"
#include "c_tluabridge.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "c_tpermaroomexporter.h"
#include "c_tcalltrace.h"
#include "c_tprompt.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_troomconnector.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "c_tvideomanager.h"
#include "i_tadmingui.h"
#include "i_tnetworkserver.h"
#include "i_tpackagemanager.h"
#include "i_tresourcemanager.h"
#include "i_tserversmanager.h"
#include "tchannels.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tlog.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QTimer>
#include <QUrl>

namespace {
// LoadPackage is given this name and IsMainPackageLoaded compares it with the internal name of the
// current package, so both uses have to keep the same text.
const QString kMainPackage = QStringLiteral("Main");
// The single reference RejoinRoom accepts; a call with another text returns without doing
// anything.
const QString kReconnectReference = QStringLiteral("#room_reconnect#");
const QString kContactPackage = QStringLiteral("CONTACT");
// "RateDate" is written and read with English names whatever the system's language.
const QString kRateDateFormat = QStringLiteral("ddd MMM d yyyy");

// The two halves of the start can finish in either order, so 95 may be passed on before 90. 100
// comes after both, because StartTable needs both flags.
constexpr int kProgressSessionReady = 90;
constexpr int kProgressRoomReady = 95;
constexpr int kProgressTableStarted = 100;
// Added to the end reason before the script gets it: a reason of 3 would reach the script as 103.
constexpr int kSessionErrorBase = 100;
constexpr quint32 kPrivateMeetingDuration = 1073741824;

constexpr int kContactModeOutsideTable = 1;
constexpr int kContactModeInTable = 3;

// The reason's text in EndTable's log line and in the END_TABLE entry.
QString EndText(int reason)
{
    // A reason without a text of its own gives null here, which must not go into fromLatin1 as if
    // it were a name; it becomes "error".
    const char* text = TEndReason::Text(reason);
    return text ? QString::fromLatin1(text) : QStringLiteral("error");
}

// The reason's text in the disconnect report; empty for the reasons that are not reported.
QString DisconnectText(int reason)
{
    // The time limit has its own spelling here, while the other listed reasons share the text of
    // EndText. A new reason falls into the default and stays out of the report until it is added
    // to this list.
    switch (reason) {
    case TEndReason::kSessionTimeOver: return QStringLiteral("SessionTimeOver");
    case TEndReason::kEndByOwner:
    case TEndReason::kKickByOwner:
    case TEndReason::kDisconnect:
    case TEndReason::kTimeout:
    case TEndReason::kRoomFull:
    case TEndReason::kRoomClose:
    case TEndReason::kCannotConnect:
    case TEndReason::kCannotConnectMaxSession: return EndText(reason);
    default: return QString();
    }
}

C_TPackage* CurrentPackage()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    return packages ? packages->GetCurrentPackage() : nullptr;
}

// CreateAMeeting and GetMyMeetingRoomId both take the first room that passes this test, so a
// change here moves both of them.
bool IsOwnMeetingRoom(const s_TRoomInfo& room)
{
    return room.m_kind == 0 && room.m_rightRoomOwner;
}

// The local calendar day of the C_TClock wall time. Taking it from there keeps the rating dates on
// the same clock as the rest of the controller.
QDate Today()
{
    return QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).date();
}

// Takes the text out, leaving it empty.
QString Take(QString& text)
{
    QString value = text;
    text.clear();
    return value;
}
}

// ---- the start of a table ----------------------------------------------------------------

void C_TMain::SetSessionReady()
{
    // Recorded before both early returns, so a request that comes while a channel is still outside
    // the table is not lost. EndTable without a question and Reset take it back.
    m_sessionReadyRequest = true;
    if (m_sessionReady) return;
    I_TServersManager* servers = I_TServersManager::Get();
    // Asked again by the channels once the rest of the table has arrived.
    if (!servers || !servers->AreAllInTable()) return;

    // Set before SetProgress, which turns the event loop: a call that arrives from there returns
    // at the check above, and the package is not started a second time. The acknowledgement goes
    // out after the package has been started.
    m_sessionReady = true;
    SetProgress(kProgressSessionReady);
    if (m_eventManager) m_eventManager->Update();
    if (I_TNetworkServer* first = servers->GetNetwork(TChannel::kLogical)) first->SetStatusValue(TConnectionStatus::kInTable);
    if (C_TPackage* package = CurrentPackage()) package->Start();
    servers->SendAckAllTable();
    // Whichever half finishes second starts the table; when the room is not ready yet,
    // SetRoomReady does it later.
    if (m_roomReady) StartTable();
}

// The room's half of the start. The progress, the audio and the webcam resource are handled on the
// first call; a repeated call just tries StartTable again, which returns at once when the table
// already runs.
void C_TMain::SetRoomReady()
{
    if (!m_roomReady) {
        m_roomReady = true;
        SetProgress(kProgressRoomReady);
        // With true the saved options decide: the microphone and the speaker open where their
        // option is 1 and stay muted otherwise.
        UpdateAudioMute(true);
        if (m_videoManager) m_videoManager->CreateMyWebcamResId();
    }
    if (m_roomReady && m_sessionReady) StartTable();
}

void C_TMain::StartTable()
{
    if (m_tableRunning) return;
    // Marked first: the progress turns the event loop, and a start reached from there must
    // find the table started.
    m_tableRunning = true;
    m_tableShown = true;
    SetProgress(kProgressTableStarted);
    if (m_networkState) m_networkState->m_inTable = true;
    // The autosave worker exists just for tables whose current save is a project. It is made here
    // and deleted at the end of Reset.
    C_TSave* save = m_saveManager ? m_saveManager->GetCurrentSave() : nullptr;
    if (save && save->m_project) StartAutosave();
}

// ---- the end of a table ------------------------------------------------------------------

void C_TMain::RequestEndTable(int reason, bool immediate)
{
    // The flag allows one disconnect report between two Resets. The first request lowers it
    // whatever its reason, so when that reason has no report text, a later one such as kTimeout is
    // not reported either. Reset raises it again.
    if (m_graceFlag) {
        m_graceFlag = false;
        const QString report = DisconnectText(reason);
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        if (!report.isEmpty() && backEnd && backEnd->GetUserBEConf().m_logInfo) backEnd->DisconnectLog(report);
    }
    // An immediate end skips the grace period, even for kDisconnect: the reason is stored at once
    // for EndTable.
    if (immediate) {
        m_pendingEndReason = reason;
        return;
    }
    // A lost connection does not end the table yet: the time of the loss is noted and
    // m_pendingEndReason stays 0. Since a time of 0 means that no loss is running, a loss at step
    // time 0 is stored as 1.
    if (reason == TEndReason::kDisconnect) {
        // A second loss report within the grace keeps the first time.
        if (m_pendingEndReason == 0 && m_disconnectionTime == 0)
            m_disconnectionTime = qMax<qint64>(1, m_lastStepTime);
        return;
    }
    // A definite reason replaces a grace period that is still running.
    m_disconnectionTime = 0;
    m_pendingEndReason = reason;
}

// Carries out the end stored in m_pendingEndReason. With ask the GUI puts the question and the
// start flags stay set, so the table still counts as running; without ask the flags fall, the chat
// is left, and the export and the log follow. Taking everything down is left to Reset.
void C_TMain::EndTable(bool ask)
{
    TTRACE(QStringLiteral("C_TMain::EndTable(%1)").arg(C_TCallTrace::Bool(ask)));
    const int reason = m_pendingEndReason;
    // The script hears of the end first, before the media stop and before the session may be
    // destroyed.
    if (C_TPackage* package = CurrentPackage())
        if (C_TLUABridge* bridge = package->GetScriptBridge()) bridge->SessionError(reason + kSessionErrorBase);

    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (m_tableRunning) {
        const QString text = EndText(reason);
        if (reason == TEndReason::kKickByOwner) {
            if (backEnd) backEnd->BanishUser();
            // Put out by the owner: there is nothing to ask.
            ask = false;
            // Sent here because ask has just been turned off, and the message further down goes
            // out only when there is a question.
            SendToGUI(TGuiMessage::CORE_TABLE_ENDED, TEndReason::kKickByOwner, QString());
        }
        TLOG1(QStringLiteral("C_TMain::EndTable() > endTable : ") + text +
              (ask ? QStringLiteral(" ask true") : QStringLiteral(" ask false")));
        if (backEnd) {
            backEnd->ResetLogCount();
            // After EndTable(true) the table still counts as running, so a following
            // EndTable(false) passes here again. m_tableEnded, set a few lines below, keeps
            // END_TABLE to one entry until Reset clears it.
            if (!m_tableEnded) {
                I_TServersManager* servers = I_TServersManager::Get();
                const QString session = servers ? servers->GetSessionText() : QString();
                backEnd->LogInfo(QStringLiteral("END_TABLE"), session + QLatin1Char(' ') + text, true);
            }
        }
        // Kept for Reset, which runs after m_pendingEndReason has been cleared and still needs to
        // tell a lost connection from a normal end.
        m_endDetail = reason;
    }

    m_tableEnded = true;
    m_endPending = false;
    m_disconnectionTime = 0;
    // While the user is being asked, these flags have to stay: clearing them would let
    // SetSessionReady and SetRoomReady start the same table again.
    if (!ask) {
        m_tableRunning = false;
        m_roomReady = false;
        m_sessionReadyRequest = false;
        m_sessionReady = false;
    }
    // A lost connection silences the audio and stops the video and the streams even while the
    // question is open. For other reasons the media go on until the end is final.
    if (!ask || reason == TEndReason::kDisconnect) {
        if (m_audioManager && m_audioManager->HasEngine()) {
            emit m_audioManager->S_MuteMicro(true);
            emit m_audioManager->S_MuteSpeaker(true);
        }
        if (m_videoManager) m_videoManager->StopAll();
        if (m_bitmapStreamManager) m_bitmapStreamManager->StopAll();
    }
    if (m_networkState) m_networkState->m_inTable = false;

    if (!ask) {
        // Of the final ends, the user's own quit and a timeout also destroy the session; the
        // others leave it alone. The chat is left on each final end. While the question is open it
        // is left too, except for the user's own quit, which may still be taken back.
        if (reason == TEndReason::kSelfQuit || reason == TEndReason::kTimeout)
            if (I_TServersManager* servers = I_TServersManager::Get()) servers->DestroySession();
        if (m_chatManager) m_chatManager->LeaveMeeting();
    } else if (reason != TEndReason::kSelfQuit && m_chatManager) {
        m_chatManager->LeaveMeeting();
    }

    if (ask) {
        // The GUI asks the user how to go on.
        SendToGUI(TGuiMessage::CORE_TABLE_ENDED, reason, QString());
    } else {
        // A title asks for the report. Reset clears it, so it holds for one session.
        if (!m_exportTitle.isEmpty()) {
            C_TPathManager* paths = C_TPathManager::GetInstance();
            m_exportPath = paths ? paths->GetExportFolder() : QString();
            // Only a written report is worth showing its folder.
            if (C_TPermaRoomExporter(m_exportPath, m_exportTitle, m_exportName).Export())
                C_TDesktop::Get()->OpenUrl(QUrl::fromLocalFile(m_exportPath));
        }
        if (backEnd && backEnd->GetSendLog()) SendLog(QStringLiteral("Automatic sendlog"), true);
    }
    m_pendingEndReason = 0;
}

// Takes a table down and leaves the controller ready for the next one. m_inTable still tells in
// the first block whether there was a table; it is cleared late, just before the home package may
// load. SetInAMeeting also comes through here to drop the home package, then sets m_inTable
// itself.
void C_TMain::Reset()
{
    TLOG_SIGNIFICANT(QStringLiteral("C_TMain::Reset()"));
    if (m_inTable) {
        // The count decides further down whether the home package loads. With a limit of 10, the
        // first ten losses leave 1 to 10 and the home package stays away; the eleventh passes the
        // limit, sets 0 and brings it back. Another kind of end sets 0 as well.
        if (m_endDetail == TEndReason::kDisconnect) {
            // A reconnection is expected; after ten in a row the home package comes back.
            if (++m_meetingReconnectCount > kConfig.m_maxMeetingReconnects) m_meetingReconnectCount = 0;
        } else {
            m_meetingReconnectCount = 0;
            if (m_endDetail == TEndReason::kSelfQuit || m_endDetail == TEndReason::kEndByOwner) UpdateRatingState();
        }
        // The worker must stand still before the room is reset and the current save is forgotten.
        // The object itself is deleted near the end of this method.
        if (m_autoSave) m_autoSave->StopAndWait();
        if (m_room) m_room->Reset();
        if (m_audioManager) {
            emit m_audioManager->S_StopAudio();
            m_audioManager->m_sessionAudio = false;
        }
        if (m_chatManager) m_chatManager->LeaveMeeting();
        if (m_saveManager) m_saveManager->ForgetCurrentSave();
        if (C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance()) bandwidth->Reset();
    }

    C_TInput* input = C_TInput::GetInstance();
    SetConfString(QStringLiteral("Touch_Enabled"),
                  input && input->IsTouchSeen() ? QStringLiteral("true") : QStringLiteral("false"), true);

    DisconnectAll();
    m_disconnectionTime = 0;
    if (m_eventManager) m_eventManager->Reset();
    if (m_videoManager) {
        m_videoManager->ClearPendingItems();
        m_videoManager->StopAll();
    }
    C_TProperty::ClearPropertyNames();
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->ClearSession();
    if (I_TPackageManager* packages = I_TPackageManager::Get()) packages->StopPackage();
    // Fresh scenes and cameras for the next table.
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) {
        view->Shutdown();
        view->Init();
    }
    if (I_TServersManager* servers = I_TServersManager::Get()) servers->Reset();

    // EndTable with a question leaves the start flags set, and Reset can also run without an
    // EndTable, so they are all cleared here again.
    m_rendererReady = false;
    m_tableEnded = false;
    m_tableRunning = false;
    m_tableShown = false;
    m_roomReady = false;
    m_sessionReadyRequest = false;
    m_sessionReady = false;
    if (m_networkState) m_networkState->m_inTable = false;
    m_pendingEndReason = 0;
    m_lifecycle.m_reportFrontPage.clear();
    m_lifecycle.m_reportHeader.clear();
    // Allows the next table its one disconnect report in RequestEndTable.
    m_graceFlag = true;
    m_lifecycle.m_quitPopup = true;

    if (C_TContactServer* contact = C_TContactServer::GetInstance()) contact->SendMyStatus(TContactPresence::ONLINE);

    // m_inTable falls before anything is loaded or joined, because RejoinRoom and CreateAMeeting
    // return at once while it is true. With a count above 0 the home package is skipped, which
    // leaves the way free for the reconnection.
    if (m_inTable) {
        m_inTable = false;
        SendToGUI(TGuiMessage::CORE_ROOM_LEFT, 0, QString());
        if (m_meetingReconnectCount == 0) LoadMainPackage();
    }

    // The registry holds plain pointers: clearing it forgets the widgets and deletes none of them.
    m_videoRenders.clear();
    m_ownVideoRender = nullptr;
    m_ownPreviewRender = nullptr;
    m_previewVideoRender = nullptr;
    m_previewSlot = 0;
    m_exportTitle.clear();
    m_exportName.clear();
    m_lifecycle.m_text3.clear();
    m_sessionUrl.clear();  // the join-device link belongs to the session that ended
    // The member is emptied before the delete, so code reached from the destructor does not find a
    // worker that is half gone.
    C_TAutoSave* autoSave = m_autoSave;
    m_autoSave = nullptr;
    delete autoSave;

    // The logout put off while the table was running. m_tableRunning is false by now, so Logout
    // goes through to its end. It raises m_loggedOut again, which is why the flag is cleared after
    // the call: otherwise the next Reset would log out once more.
    if (m_loggedOut) {
        Logout(m_logoutKeep);
        m_loggedOut = false;
    }
}

void C_TMain::UpdateRatingState()
{
    // Another program version starts the count of meetings again, so its first meeting prompts.
    if (GetConfString(QStringLiteral("RateVersion")) != QLatin1String(TVersion::kText)) {
        SetConfString(QStringLiteral("RateVersion"), QLatin1String(TVersion::kText));
        SetConfOption(TConfOption::NB_MEETINGS, 0);
    }
    const quint32 count = GetConfOption(TConfOption::NB_MEETINGS);
    SetConfOption(TConfOption::NB_MEETINGS, static_cast<int>(count + 1));

    const QDate today = Today();
    // A date that does not parse counts as absent.
    const QDate last = QLocale::c().toDate(GetConfString(QStringLiteral("RateDate")), kRateDateFormat);
    // count is the value before this meeting was added: 0 is the first meeting of the version and
    // 4 the fifth. "RateDate" moves only when a prompt is due, so the days run from the last
    // prompt and not from the last meeting. Without a valid date the count alone decides.
    const bool prompt = (last.isValid() && last.daysTo(today) >= kConfig.m_ratePromptDays) || count == 0 || count == 4;
    if (prompt) {
        SetConfString(QStringLiteral("RateMeeting"), QStringLiteral("true"));
        SetConfString(QStringLiteral("RateDate"), QLocale::c().toString(today, kRateDateFormat));
    } else {
        SetConfString(QStringLiteral("RateMeeting"), QStringLiteral("false"));
    }
    SaveConf();
}

// ---- packages ----------------------------------------------------------------------------

bool C_TMain::LoadPackage(const QString& name)
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    if (!packages) return false;
    // The running package is stopped earlier: by Reset, by Stop or before a theme reload.
    if (packages->IsPackageRunning()) return true;

    // Always true: the system resources are made again before every package.
    bool ready = m_resourceManager ? m_resourceManager->InitSystemResources() : true;
    // Reload stands on the left of && so that it runs even when the system resources failed. Load
    // is then skipped if either of them failed.
    ready = packages->Reload() && ready;
    // A long load must not starve the contact connection.
    if (C_TContactServer* contact = C_TContactServer::GetInstance()) {
        // Update runs a step of the connection, which can release the instance, so the pointer is
        // asked for again before the messages are sent.
        contact->Update();
        if (C_TContactServer* still = C_TContactServer::GetInstance()) still->SendPendingMessages();
    }
    const bool loaded = ready && packages->Load(name);
    // These are set even when the load failed; the return value alone tells the caller about it.
    m_rendererReady = true;
    m_packageLoaded = true;
    m_endPending = true;
    return loaded;
}

void C_TMain::LoadMainPackage()
{
    TTRACE(QStringLiteral("C_TMain::LoadMainPackage"));
    if (m_stopRequested) return;
    C_TSave* save = m_saveManager ? m_saveManager->GetCurrentSave() : nullptr;
    // A save marked this way leads back to its own package instead of the home page. The request
    // is picked up by ProcessPendingJoins, which turns it into a meeting.
    if (save && save->m_reopenAfterRestart) {
        m_meetingRequestPackage = save->m_package;
        m_meetingRequestText.clear();
        SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::LOADING, QString());
        return;
    }
    // When the home package is already the current one, the call just switches the panel and
    // withdraws the export permission.
    if (!IsMainPackageLoaded()) {
        UpdateCustoPackage();
        LoadPackage(kMainPackage);
        UnloadPackageFiles();
        if (m_gui) m_gui->SelectFirstSavedMeeting();
    }
    SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::TABLE, QString());
    m_lifecycle.m_exportMeetingAllowed = false;
}

void C_TMain::SetInAMeeting()
{
    // Export allowed and the report's front page do not outlive the home page.
    m_lifecycle.m_exportMeetingAllowed = false;
    m_lifecycle.m_reportFrontPage.clear();
    if (IsMainPackageLoaded()) {
        TLOG1(QStringLiteral(" C_TMain::SetInAMeeting() reset main.lua"));
        Reset();
    }
    // Set after the Reset above: Reset would take a true value for a table that is ending, count
    // or rate it, and clear the flag again.
    m_inTable = true;
}

bool C_TMain::IsMainPackageLoaded()
{
    C_TPackage* package = CurrentPackage();
    return package && package->GetInternalName() == kMainPackage;
}

// ---- joins -------------------------------------------------------------------------------

void C_TMain::ReplaceRoomConnector(C_TRoomConnector* connector)
{
    // The controller owns the connector it is given. The previous one goes to the retired list
    // instead of being deleted, since this call may come from inside its own JoinTheRoom. Passing
    // the current connector again retires nothing.
    C_TRoomConnector* previous = m_roomConnector;
    m_roomConnector = connector;
    if (!previous || previous == connector) return;
    m_retiredConnectors.append(previous);
    // The controller may be gone by the next round of the event loop (a test's teardown, the
    // program's shutdown): the round asks for the controller then instead of keeping this one.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (C_TMain* main = C_TMain::Get()) main->DeleteRetiredConnectors();
    });
}

// Keeps the connector in m_runningJoins for as long as JoinTheRoom runs. That entry protects it
// from DeleteRetiredConnectors and makes ProcessPendingJoins and RejoinRoom hold back.
bool C_TMain::RunJoin(C_TRoomConnector* connector, const QString& argument)
{
    m_runningJoins.append(connector);
    const bool started = connector->JoinTheRoom(argument);
    m_runningJoins.removeOne(connector);
    // A connector replaced during its own join may already have been passed over by the round
    // ReplaceRoomConnector queued. Without another round it would stay in the list until some
    // later replacement.
    if (m_retiredConnectors.contains(connector))
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (C_TMain* main = C_TMain::Get()) main->DeleteRetiredConnectors();
        });
    return started;
}

void C_TMain::DeleteRetiredConnectors()
{
    // A join's requests turn the event loop: a connector replaced from there is still inside
    // its JoinTheRoom and waits for the next round.
    for (int i = m_retiredConnectors.size() - 1; i >= 0; --i) {
        C_TRoomConnector* connector = m_retiredConnectors[i];
        if (m_runningJoins.contains(connector)) continue;
        // The list is walked from the back, so removing an entry does not shift those still to be
        // visited.
        m_retiredConnectors.removeAt(i);
        delete connector;
    }
}

void C_TMain::ProcessPendingJoins()
{
    TTRACE(QStringLiteral("C_TMain::ProcessPendingJoins"));
    // A join turns the event loop (its requests, its prompt, the progress), and this step can
    // be entered from there: a second join inside the first would reset, configure and
    // connect the same managers. Everything stays pending until the running join returns.
    if (!m_runningJoins.isEmpty()) return;

    if (m_rejoinPending) {
        m_rejoinPending = false;
        RejoinRoom(kReconnectReference);
    }

    // Each value is taken before its join runs: a join turns the event loop, and a value
    // handed over meanwhile is for the next step, not to be cleared unseen.
    if (!m_meetingRequestPackage.isEmpty()) CreateAMeeting(Take(m_meetingRequestPackage));

    // CreateAMeeting joins nothing itself: it fills m_roomToJoin through SetRoomToJoin. Standing
    // after it, this block joins the new meeting in the same pass.
    if (!m_roomToJoin.m_name.isEmpty()) {
        const s_TRoomInfo room = m_roomToJoin;
        m_roomToJoin = s_TRoomInfo();
        const QString package = Take(m_roomToJoinPackage);
        const QString password = Take(m_joinPassword);
        if (m_gui) m_gui->AskShowFocusUI(m_maximise);
        auto* connector = new C_TRoomConnector(room, QString(), QString(), package);
        ReplaceRoomConnector(connector);
        RunJoin(connector, password);
    }

    // Unlike the room above, a link or a code stays pending for as long as m_inTable is true.
    if (!m_pendingLink.isEmpty() && !m_inTable) {
        const QString link = Take(m_pendingLink);
        const QString password = Take(m_joinPassword);
        if (m_gui) m_gui->AskShowFocusUI(m_maximise);
        auto* connector = new C_TRoomConnector(s_TRoomInfo(), link, QString(), QString());
        ReplaceRoomConnector(connector);
        RunJoin(connector, password);
    }

    if (!m_pendingJoinCode.isEmpty() && !m_inTable) {
        const QString code = Take(m_pendingJoinCode);
        const QString password = Take(m_joinPassword);
        if (m_gui) m_gui->AskShowFocusUI(m_maximise);
        C_TRoomConnector* connector = C_TRoomConnector::CreateFromCode(code);
        ReplaceRoomConnector(connector);
        RunJoin(connector, password);
    }
}

// Stores the room, its package and the password for the next ProcessPendingJoins; a second call
// before that replaces the first.
void C_TMain::SetRoomToJoin(const s_TRoomInfo& room, const QString& package, const QString& password)
{
    m_roomToJoin = room;
    // The custom package takes the place of the given one when the developer mode and
    // PACKAGE_CUSTOM are both on, and then just for rooms of kind 0.
    const bool customPackage = GetConfOption(TConfOption::DEV_MODE) != 0 && GetConfOption(TConfOption::PACKAGE_CUSTOM) != 0;
    m_roomToJoinPackage =
        room.m_kind == 0 && customPackage ? GetConfString(QStringLiteral("CurrentPackagECustom")) : package;
    m_joinPassword = password;
}

void C_TMain::RejoinRoom(const QString& roomReference)
{
    TTRACE(QStringLiteral("C_TMain::RejoinRoom(%1)").arg(roomReference));
    if (m_inTable || roomReference != kReconnectReference || !m_roomConnector) return;
    if (!m_runningJoins.isEmpty()) {
        // Inside a running join: the first pass after it returns reconnects.
        m_rejoinPending = true;
        return;
    }
    // Held in a local because the join turns the event loop, and m_roomConnector may be another
    // connector when it returns. Both tries must use the same one.
    C_TRoomConnector* connector = m_roomConnector;
    connector->m_reconnecting = true;
    bool joined = RunJoin(connector, connector->m_password);
    if (!joined && m_networkManager && m_networkManager->HasFullAccess())
        joined = RunJoin(connector, connector->m_password);
    // Reset left the home package out in expectation of this reconnection, so a failed one has to
    // load it here.
    if (!joined) LoadMainPackage();
}

void C_TMain::CreateAMeeting(const QString& package)
{
    if (m_inTable) return;
    TLOG1(QStringLiteral("C_TMain::CreateAMeeting() > ") + package);
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    // The first own room is used and the rest are ignored. If there is none, the request ends here
    // without a message.
    for (const s_TRoomInfo& room : backEnd->GetRooms()) {
        if (!IsOwnMeetingRoom(room)) continue;
        SetRoomToJoin(room, package, QString());
        return;
    }
}

QString C_TMain::GetMyMeetingRoomId()
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    // Looked up once and then kept. An empty result is not kept, so the next call searches the
    // rooms again.
    if (m_meetingRoomId.isEmpty() && backEnd) {
        for (const s_TRoomInfo& room : backEnd->GetRooms()) {
            if (!IsOwnMeetingRoom(room)) continue;
            m_meetingRoomId = room.m_roomId;
            break;
        }
    }
    return m_meetingRoomId;
}

// Gives the code of a meeting the user has already created, or of a new one. A meeting with the
// same package is preferred, then the first that is not a contact meeting. With meetings for
// CONTACT and "Chess", asking for "Poker" returns the code of "Chess" and creates nothing.
QString C_TMain::CreateMyPrivateRoom(const QString& packageKey)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return QString();
    const auto takeFirst = [this](const QList<s_TRoomInfo>& meetings, const std::function<bool(const s_TRoomInfo&)>& fits,
                                  QString& code) {
        for (const s_TRoomInfo& meeting : meetings) {
            if (!fits(meeting)) continue;
            // The meeting is also kept in m_ownRoom, so a search that succeeds changes the
            // controller as well as the code.
            m_ownRoom = meeting;
            code = meeting.m_meetingCode;
            return true;
        }
        return false;
    };
    // Package keys are compared ignoring case, as the back end keeps them.
    const auto samePackage = [&packageKey](const s_TRoomInfo& meeting) {
        return meeting.m_packageKey.compare(packageKey, Qt::CaseInsensitive) == 0;
    };
    const auto notContact = [](const s_TRoomInfo& meeting) {
        return meeting.m_packageKey.compare(kContactPackage, Qt::CaseInsensitive) != 0;
    };

    QString code;
    const QList<s_TRoomInfo> meetings = backEnd->GetCreatedMeetings();
    if (takeFirst(meetings, samePackage, code) || takeFirst(meetings, notContact, code)) return code;

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs());
    if (backEnd->CreateMeeting(QString(), packageKey, now, kPrivateMeetingDuration, QString(), QString()) != 0)
        return QString();
    // The list is fetched again because the copy above dates from before the creation. The looser
    // test is enough: the earlier searches found no such meeting, so a match now is one that has
    // appeared since.
    if (takeFirst(backEnd->GetCreatedMeetings(), notContact, code)) return code;
    return m_ownRoom.m_meetingCode;
}

// ---- sign-in and logout ------------------------------------------------------------------

void C_TMain::LoginOK()
{
    if (!TestCrash(false, false)) TLOG_ERROR(QStringLiteral("C_TMain::LoginOK() Crash detect but not send"));
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (backEnd) {
        backEnd->ReadAccount();
        m_ownContactRoomId = backEnd->GetContactRoom();
    }
    // Without a back end the right counts as 0, so the developer mode is refused rather than left
    // as the settings have it.
    const qint32 right = backEnd ? backEnd->GetDevMode() : 0;
    if (right == 0) {
        if (GetConfOption(TConfOption::DEV_MODE) > 0) SetConfOption(TConfOption::DEV_MODE, 0, true);
        if (GetConfOption(TConfOption::THEME_CUSTOM) != 0 || GetConfOption(TConfOption::PACKAGE_CUSTOM) != 0) {
            TLOG_ERROR(QStringLiteral(
                "/!\\ /!\\ /!\\ Exit Application because developer mode is not allowed on this account"));
            C_TPrompt::Get()->Critical(
                QStringLiteral("Restarting application"),
                QStringLiteral("Developer mod is not allowed on this account, application must be restarted."));
            SendToGUI(TGuiMessage::CORE_QUIT, 0, QString());
        }
    } else {
        // The option takes the value of the right itself and not just 1.
        SetConfOption(TConfOption::DEV_MODE, right, true);
        ExtractCusto(false);
    }
    m_pendingEndReason = 0;
    m_loggedOut = false;
}

void C_TMain::Logout(bool keepCredentials)
{
    // Both values are stored before the early return, because Reset repeats the call with
    // m_logoutKeep once the table is gone. A logout that keeps the credentials does not wait for
    // the table.
    m_loggedOut = true;
    m_logoutKeep = keepCredentials;
    // Completed by the Reset at the end of the table.
    if (!keepCredentials && m_tableRunning) {
        SendToGUI(TGuiMessage::CORE_QUIT_TABLE, 0, QString());
        return;
    }

    if (C_TLoginManager* login = C_TLoginManager::GetInstance()) {
        // The tokens, the signed-in state and the scripts' login status 0.
        login->ForgetLogin();
    } else if (C_TNoluBE* backEnd = C_TNoluBE::Get()) {
        backEnd->SetAuthToken(QString());
        backEnd->SetDeviceToken(QString());
    }

    // Released, not deleted: this may run inside a step of the connection itself.
    C_TContactServer::Release(false);
    m_contactServerJoined = false;
    m_ownContactRoomId.clear();
    if (m_contactManager) m_contactManager->Clear();

    // Only a full logout empties the stored sign-in and restarts. RestartApp comes last: called
    // earlier, the new start could still read the old login.
    if (!keepCredentials) {
        SendToGUI(TGuiMessage::CORE_LOGGED_OUT, 0, QString());
        SetConfString(QStringLiteral("Login"), QString());
        SetConfString(QStringLiteral("Pswd"), QString());
        SetConfOption(TConfOption::REMEMBER_PASSWD, 0, true);
        if (m_gui) m_gui->RestartApp();
    }
}

// ---- the user's own contact server -------------------------------------------------------

void C_TMain::JoinMyContactServer(bool retry)
{
    TTRACE(QStringLiteral("C_TMain::JoinMyContactServer(%1)").arg(C_TCallTrace::Bool(retry)));
    if (!m_networkManager || !m_networkManager->HasFullAccess()) return;

    // A true from TryJoinMyContactServer means that this step has nothing more to do, which
    // includes waiting and having given up. Only false is a failure. result stays 0 when
    // JoinContact worked but the connection or the login failed, and then the short back-off
    // applies.
    int result = 0;
    if (TryJoinMyContactServer(result)) return;
    // A first failure is tried once more at once.
    if (!retry && TryJoinMyContactServer(result)) return;

    if (result == TJoinResult::VERSION_DIFFERS_2) SendToGUI(TGuiMessage::CORE_CONTACT_SERVER, TContactServerState::VERSION_DIFFERS, QString());
    // Counted once for each failed step, even when the step made two tries.
    ++m_contactFailedAttempts;
    TLOG_ERROR(QStringLiteral("C_TMain::JoinMyContactServer() Cannot join self contact room ") + m_ownContactRoomId);
    // A failure is reported only once the countdown has run out, so this addition in effect sets a
    // new back-off.
    m_contactRetryCountdown += result == TJoinResult::NO_SERVER || result == TJoinResult::MAINTENANCE
                                   ? kConfig.m_contactLongBackOff
                                   : kConfig.m_contactBackOff;
    m_contactTimerMs = C_TClock::MonotonicMs();
    // Past the limit TryJoinMyContactServer returns true before trying, so this point is not
    // reached again until the count is set back. With a limit of 5, the sixth failed step sends
    // the message.
    if (m_contactFailedAttempts > kConfig.m_contactMaxAttempts) SendToGUI(TGuiMessage::CORE_CONTACT_SERVER, TContactServerState::UNREACHABLE, QString());
}

bool C_TMain::TryJoinMyContactServer(int& result)
{
    const qint64 now = C_TClock::MonotonicMs();
    // With a tick of 1000 ms, a countdown of 3 and a step every 300 ms, it drops at 1200, 2400 and
    // 3600 ms; the step at 3900 ms finds 0 and tries to join.
    if (m_contactRetryCountdown > 0) {
        // The back-off runs down by one for each step that comes more than 1000 ms later.
        if (now - m_contactTimerMs > kConfig.m_contactRetryTickMs) {
            --m_contactRetryCountdown;
            m_contactTimerMs = now;
        }
        return true;
    }
    if (m_contactFailedAttempts > kConfig.m_contactMaxAttempts) return true;
    // Marked as joined although nothing is connected, with the failures forgotten.
    if (m_unpluggedMode) {
        SendToGUI(TGuiMessage::CORE_CONTACT_SERVER, TContactServerState::DISCONNECTED, QString());
        m_contactFailedAttempts = 0;
        m_contactServerJoined = true;
        return true;
    }

    LogUI(QStringLiteral("JoinMyContactServer - GO"));
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    // The value used without a back end is not 0, so the method returns on the next line and the
    // code below can use backEnd without a test.
    result = backEnd ? backEnd->JoinContact() : 666;
    if (result != 0) return false;

    // The flag is lowered at once, so the delay is applied a single time. The step after the
    // countdown calls JoinContact again and works with its new answer.
    if (m_joinDelayRequest) {
        // Joined again right after a lost connection: give the server time first.
        m_joinDelayRequest = false;
        m_contactRetryCountdown = kConfig.m_contactDelayAfterLoss;
        m_contactTimerMs = now;
        return true;
    }

    const QHostAddress address = ResolveHostAddress(backEnd->GetContactServerHost());
    const quint32 ipv4 = address.toIPv4Address();
    const QList<quint16> ports = backEnd->GetContactServerPorts();
    // An existing connection object is reused and configured again with the latest address, ports
    // and key; one is created only when there is none.
    C_TContactServer* contact = C_TContactServer::GetInstance();
    if (!contact) contact = C_TContactServer::CreateMyContactServer(m_ownContactRoomId, ipv4, ports);
    contact->SetMyContact(backEnd->GetContactNickname(), backEnd->GetContactUserKey());
    contact->Configure(ipv4, ports, backEnd->GetContactCryptKey());
    // The login is tried only on a connection that stands. Everything that marks the server as
    // joined waits for both, so a failure of either leaves the state as it was and returns false.
    if (contact->Connect() && contact->LogToSession(backEnd->GetContactToken(), QString())) {
        m_contactServerJoined = true;
        m_tolerateContactFailure = true;
        m_contactFailedAttempts = 0;
        contact->SetMode(m_tableRunning ? kContactModeInTable : kContactModeOutsideTable);
        contact->StartCheckingIdle(kConfig.m_contactIdleLimitMs);
        if (m_contactManager) m_contactManager->SetEnabled(true);
        SendToGUI(TGuiMessage::CORE_CONTACT_SERVER, TContactServerState::CONNECTED, QString());
        ForceNewRender();
        LogUI(QStringLiteral("JoinMyContactServer - END"));
        return true;
    }
    // With several ports a failure leads to a new choice; with a single one there is nothing to
    // choose.
    if (contact->GetPorts().size() > 1) contact->ChooseAPort();
    return false;
}
