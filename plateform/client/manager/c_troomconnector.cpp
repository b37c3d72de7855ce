/*
 * Joins one room by running numbered steps in order from JoinTheRoom; a step that fails returns
 * false with a code in m_error, which ends the chain. Steps 1 and 2 get the room record, package
 * key, session key, session record and token from the back end, step 4 updates the package, step 5
 * prepares the table, and steps 6 and 7 connect and authenticate the channels. The steps hand
 * their results on through the object's fields, so they depend on that order. A failed chain ends
 * in ProcessFailed, which reports the code or starts the chain once more.
 */
#include "c_troomconnector.h"

#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tcalltrace.h"
#include "c_tchatmanager.h"
#include "c_tcontactserver.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tprompt.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "c_tsequenceraudioadd.h"
#include "i_tadmingui.h"
#include "i_tjoinsteps.h"
#include "i_tserversmanager.h"
#include "s_tbeconf.h"
#include "tchannels.h"
#include "tconfoptions.h"
#include "tcontactpresence.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tguithread.h"
#include "tlog.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>

namespace {
// Null in the program.
std::atomic<I_TJoinSteps*> g_joinSteps{nullptr};

// Progress is set once a step has succeeded: 10 after step 1, 20 after step 2, 30 after step 4 and
// 45 at the end of step 5. Steps 6 and 7 set none, so 45 is the last value the connector gives.
constexpr int kConnectorProgressStep1 = 10;
constexpr int kConnectorProgressStep2 = 20;
constexpr int kConnectorProgressStep4 = 30;
constexpr int kConnectorProgressStep5 = 45;
constexpr qint32 kConnectorPermanentRoom = 1;
// Used by ApplyMediaConf when the back end's value is below 1.
constexpr int kConnectorDefaultVideoWidgets = 4;
constexpr int kConnectorDefaultWebcamFps = 30;

// The URL scheme of the session link: the product word with "_" and " " as "-".
QString ConnectorSchemeWord()
{
    QString word = QStringLiteral("Qellan");
    // A URL scheme may hold only letters, digits, plus, minus and dot, so a word like "My App_2"
    // has to become "My-App-2". The present word has neither character and passes unchanged.
    word.replace(QLatin1Char('_'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-'));
    return word;
}

I_TServersManager* ConnectorServers()
{
    return I_TServersManager::Get();
}

// The minimum and maximum when both are set, else the single rate for both, else nothing.
template <class F>
void ConnectorConfigureRange(int min, int max, int single, F configure)
{
    // With min 32, max 64 and single 48 this configures (32, 64); with min 0, max 64 and single 48
    // it configures (48, 48), since a lone bound is ignored. With all three at 0 nothing is called
    // and the earlier setting stays.
    if (min > 0 && max > 0) configure(min, max);
    else if (single > 0) configure(single, single);
}
}  // namespace

C_TRoomConnector::C_TRoomConnector(const s_TRoomInfo& room, const QString& link, const QString& code,
                                   const QString& packageKey)
    : m_packageKey(packageKey)
    , m_room(room)
    , m_link(link)
    , m_code(code)
{
    // The arg overload with several strings fills all markers in one pass, so a "%2" inside a room
    // id or link is not mistaken for a marker.
    TTRACE(QStringLiteral("C_TRoomConnector::C_TRoomConnector(%1,%2,%3)")
               .arg(room.m_roomId, packageKey, link.isEmpty() ? code : link));
}

C_TRoomConnector::~C_TRoomConnector()
{
    TTRACE(QStringLiteral("C_TRoomConnector::~C_TRoomConnector"));
}

C_TRoomConnector* C_TRoomConnector::CreateFromCode(const QString& code)
{
    TTRACE(QStringLiteral("C_TRoomConnector::CreateFromCode(%1)").arg(code));
    // The caller owns the returned object. With the code set, steps 1 and 2 take the link-or-code
    // path and fill the room record from the join answer.
    return new C_TRoomConnector(s_TRoomInfo(), QString(), code, QString());
}

// Guards the name that step 5 appends to a base folder and hands to CreatePath. "42" passes; an
// empty name, "..", "a/b" and "a\b" are refused, because they would name the base folder itself or
// a place outside or deeper than one segment.
bool C_TRoomConnector::IsPlainFolderName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Both separators are refused on every platform. A null character is refused too, since system
    // calls that take C strings would end the path there.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void C_TRoomConnector::SetJoinSteps(I_TJoinSteps* steps)
{
    // The release store pairs with the acquire load in JoinTheRoom, so a thread that sees the
    // pointer also sees the object fully built.
    g_joinSteps.store(steps, std::memory_order_release);
}

bool C_TRoomConnector::JoinTheRoom(const QString& password)
{
    TTRACE(QStringLiteral("C_TRoomConnector::JoinTheRoom"));
    if (I_TJoinSteps* steps = g_joinSteps.load(std::memory_order_acquire)) {
        // An empty optional lets the normal steps run. A value, true or false, is returned as it
        // is: only the password is stored, and ProcessFailed and the GUI messages below are
        // skipped.
        if (const std::optional<bool> joined = steps->JoinTheRoom()) {
            m_password = password;
            return *joined;
        }
    }

    C_TMain* main = C_TMain::Get();
    // The steps and ProcessFailed use C_TMain::Get() without a test of their own, so this check is
    // a precondition for calling them.
    if (!main) return false;
    TLOG1(QStringLiteral("C_TRoomConnector::JoinTheRoom()"));
    // Every attempt starts clean: a reconnection or its retry runs on a connector whose last
    // attempt may have failed, and its steps would stop at the old error.
    m_error = 0;
    m_joinedInStep1 = false;
    if (I_TAdminGUI* gui = main->GetGUI()) gui->AskShowFocusUI(main->GetMaximise());
    main->HideSplash();
    C_TNetworkManager* network = main->GetNetworkManager();
    // Set after the reset of m_error and before step 1, which then returns false at once. The
    // attempt so ends in ProcessFailed with the network code and no back-end request. Without a
    // network manager the test is skipped.
    if (network && !network->HasFullAccess()) m_error = kErrorNetwork;

    m_password = password;
    main->SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::LOADING, QString());
    main->ResetProgress();
    main->TestUpgradeApplication();

    bool joined = false;
    if (Step1_UpdateRoomInfo()) {
        main->SetProgress(kConnectorProgressStep1);
        if (m_error == 0 && Step2_MakeJoinRequest()) {
            main->SetProgress(kConnectorProgressStep2);
            if (Step4_UpdateThePackage()) {
                main->SetProgress(kConnectorProgressStep4);
                // The && chain keeps the order: step 6 connects only after step 5 has set the room
                // key and applied the media configuration, and step 7 authenticates only on
                // connected channels.
                joined = Step5_SetupBeforeStartSession() && Step6_ConnectToSession() && Step7_AuthenticateToSession();
            }
        }
    }
    if (!joined) {
        // When the package changed, this call may run a whole new attempt, so m_error and the
        // other fields can describe that newer attempt when it returns.
        ProcessFailed();
        return false;
    }

    main->SendToGUI(TGuiMessage::CORE_JOIN_RESULT, 0, QString());
    C_TAudioManager* audio = main->GetAudioManager();
    // Audio starts only after authentication, and not in unplugged mode or without an engine;
    // m_sessionAudio then stays as it was.
    if (!main->IsUnpluggedMode() && audio && audio->HasEngine()) {
        emit audio->S_StartAudio();
        audio->m_sessionAudio = true;
    }
    return true;
}

// Copies the session record for step 6 and the token for step 7. It must run after the join
// request whose answer they belong to; without a back end the earlier values stay.
void C_TRoomConnector::TakeSession()
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    m_session = backEnd->GetSessionInfo();
    m_sessionToken = backEnd->GetSessionToken();
}

// Shared by steps 1 and 2, so that a join refused for its password can be sent again with the one
// typed meanwhile.
void C_TRoomConnector::JoinByLinkOrCode()
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) {
        m_error = kErrorUnusableAnswer;
        return;
    }
    QString package;
    QString name;
    qint32 kind = 0;
    QString key;
    // The fields are replaced only on result 0, so a refused request leaves the earlier package
    // key, room name, kind and session key in place.
    const auto take = [&](int result) {
        m_error = result;
        if (result != 0) return;
        m_packageKey = package;
        m_room.m_name = name;
        m_room.m_kind = kind;
        m_sessionKey = key;
    };
    if (!m_link.isEmpty()) take(backEnd->JoinRoomByLink(m_link, m_password, package, name, kind, key));
    // Not an else branch: with both set, both requests are sent. If the link gives 0 and the code
    // gives kErrorAskPassword, m_error ends as kErrorAskPassword while the link's package key and
    // session key remain.
    if (!m_code.isEmpty()) take(backEnd->JoinRoomByCode(m_code, m_password, package, name, kind, key));
}

bool C_TRoomConnector::AskPassword()
{
    QString text;
    const bool accepted =
        C_TPrompt::Get()->GetText(QCoreApplication::translate("NoluCore", "Mot de passe pour la salle"),
                                  QCoreApplication::translate("NoluCore", "Mot de passe :"), true, QString(), text);
    // An empty text counts as a cancelled prompt, and m_password is then left untouched.
    if (!accepted || text.isEmpty()) return false;
    m_password = text;
    return true;
}

// Refreshes the room record before the join, and again from step 4 after an update. By link or
// code there is no room id to ask about, so the join itself is made here; by room id only the
// record is fetched and the join is left to step 2.
bool C_TRoomConnector::Step1_UpdateRoomInfo()
{
    TASSERT_GUI_THREAD();
    if (m_error != 0) return false;
    TLOG1(QStringLiteral("C_TRoomConnector::Step1_UpdateRoomInfo()"));
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) {
        m_error = kErrorUnusableAnswer;
        return false;
    }

    if (!m_link.isEmpty() || !m_code.isEmpty()) {
        JoinByLinkOrCode();
        // The rights start as false because a link or code may lead to a room that is not in the
        // user's own list. If the list has a room of that name, its whole record, rights included,
        // replaces this one; with equal names the first match wins.
        m_room.m_rightOpener = false;
        m_room.m_rightEnterer = false;
        m_room.m_rightRoomOwner = false;
        m_room.m_rightAdmin = false;
        m_room.m_rightCreateLink = false;
        m_room.m_rightAnimator = false;
        const QList<s_TRoomInfo> rooms = backEnd->GetRooms();
        const auto own = std::find_if(rooms.begin(), rooms.end(),
                                      [this](const s_TRoomInfo& room) { return room.m_name == m_room.m_name; });
        if (own != rooms.end()) m_room = *own;
        // Must be taken before the prompt below. A typed password turns m_error back to 0 although
        // no join has succeeded yet; with this flag still false, step 2 sends the join again with
        // that password.
        m_joinedInStep1 = m_error == 0;
        if (m_error == kErrorAskPassword) m_error = AskPassword() ? 0 : kErrorNoPassword;
        TakeSession();
        return m_error == 0;
    }

    s_TRoomInfo info;
    m_error = backEnd->RoomInfo(m_room.m_roomId, info);
    if (m_error == 0) m_room = info;
    // A key that is already set, by the caller or by an earlier join answer, is kept; the room's
    // own key only fills an empty one.
    if (m_packageKey.isEmpty()) m_packageKey = m_room.m_packageKey;
    if (m_error != 0) return false;
    // The user is asked only when the room needs a password and none is held, so a restart with a
    // stored password shows no prompt here.
    if (m_room.m_passwordRequired && m_password.isEmpty() && !AskPassword()) m_error = kErrorNoPassword;
    return m_error == 0;
}

bool C_TRoomConnector::Step2_MakeJoinRequest()
{
    TASSERT_GUI_THREAD();
    if (m_error != 0) return false;
    TLOG1(QStringLiteral("C_TRoomConnector::Step2_MakeJoinRequest()"));
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) {
        m_error = kErrorUnusableAnswer;
        return false;
    }

    if (!m_link.isEmpty() || !m_code.isEmpty()) {
        // Step 1 has already joined and taken the session, so a second request is left out.
        if (m_joinedInStep1) return true;
        JoinByLinkOrCode();
    } else {
        QString package;
        QString name;
        qint32 kind = 0;
        QString key;
        m_error = backEnd->JoinRoom(m_room.m_roomId, m_password, m_packageKey, package, name, kind, key);
        if (m_error == 0) {
            m_packageKey = package;
            m_room.m_name = name;
            m_room.m_kind = kind;
            m_sessionKey = key;
        }
    }
    TLOG_SIGNIFICANT(QStringLiteral("Joining room ") + m_room.m_name);
    // Runs after the link, code and room id requests alike, since steps 6 and 7 read only the
    // copies kept here.
    TakeSession();
    return m_error == 0;
}

bool C_TRoomConnector::Step4_UpdateThePackage()
{
    TASSERT_GUI_THREAD();
    if (m_error != 0) return false;
    TLOG1(QStringLiteral("C_TRoomConnector::Step4_UpdateThePackage()"));
    C_TMain* main = C_TMain::Get();
    bool updated = false;
    // The flag tells whether a new package file arrived; success with the flag still false means
    // the present one is up to date.
    if (!main->UpdatePackage(m_packageKey, &updated)) {
        m_error = kErrorPackage;
        return false;
    }
    const bool custoUpdated = main->UpdateCustoPackage();
    // Either update leads to a new look at the room. Only when neither package changed can the
    // step finish at once.
    if (!updated && !custoUpdated) {
        main->ExtractCusto(true);
        return true;
    }
    // A new package file: the room may have moved on to another package meanwhile.
    const QString before = m_packageKey;
    // For a link or code this repeats the join, whose answer may carry another package key. The
    // stored password is used again. The key saved above is needed because the answer overwrites
    // m_packageKey.
    if (!Step1_UpdateRoomInfo()) return false;
    if (m_packageKey != before) {
        // This is the code that makes ProcessFailed restart the whole attempt, so that the update
        // runs for the new key.
        m_error = kErrorPackageChanged;
        return false;
    }
    main->ExtractCusto(true);
    return true;
}

bool C_TRoomConnector::Step5_SetupBeforeStartSession()
{
    TASSERT_GUI_THREAD();
    if (m_error != 0) return false;
    TLOG1(QStringLiteral("C_TRoomConnector::Step5_SetupBeforeStartSession()"));
    C_TMain* main = C_TMain::Get();

    // The folder name comes from the back end: one plain segment, or nothing is set up.
    const bool permanent = m_room.m_kind == kConnectorPermanentRoom;
    // A permanent room (kind 1) with id "42" uses "42" below the permanents folder, so its files
    // are found again at the next join. Other kinds use the session key below the sessions folder.
    const QString folderName = permanent ? m_room.m_roomId : m_sessionKey;
    // Tested before anything is reset, so an unusable name leaves audio, save, room and servers as
    // they were.
    if (!IsPlainFolderName(folderName)) {
        TLOG_ERROR(QStringLiteral("C_TRoomConnector::Step5_SetupBeforeStartSession() > unusable download folder name \"")
                   + folderName + QStringLiteral("\""));
        m_error = kErrorUnusableAnswer;
        return false;
    }

    if (C_TNetworkState* state = main->GetNetworkState()) state->Reset();
    if (C_TAudioManager* audio = main->GetAudioManager()) {
        audio->RestartAudio(false);
        if (audio->HasEngine()) {
            emit audio->S_MuteMicro(true);
            emit audio->S_MuteSpeaker(true);
        }
        if (C_TSequencerAudioAdd* mixer = audio->GetMixer()) mixer->Reset();
    }

    C_TSaveManager* saves = main->GetSaveManager();
    C_TSave* save = saves ? saves->GetCurrentSave() : nullptr;
    // Only a room of kind 0 gets a new save, and only when there is no current one. CreateNewSave
    // makes its save current, so asking again returns it.
    if (!save && saves && m_room.m_kind == 0) {
        saves->CreateNewSave(QString());
        save = saves->GetCurrentSave();
    }
    // An already existing current save is also marked with the package of this join.
    if (save) save->m_package = m_packageKey;

    if (C_TRoom* room = main->GetRoom()) {
        room->SetInfo(m_room, QString());
        room->SetKey(m_room.m_name);
    }
    m_room.m_sessionKey = m_sessionKey;
    I_TServersManager* servers = ConnectorServers();
    if (servers) {
        servers->SetRoomKey(m_sessionKey);
        if (m_room.m_kind == 0) servers->SetSessionToken(main->GetConfString(QStringLiteral("EmailFilter")));
    }

    ApplyMediaConf();

    C_TSave* current = saves ? saves->GetCurrentSave() : nullptr;
    const bool saveLoaded = current && current->m_loadTable != 0;
    // The reset is left out on a reconnection and when the current save asks to be loaded. A save
    // just created above has m_loadTable 0 and does not prevent it.
    if (!m_reconnecting && !saveLoaded) main->Reset();
    main->SetInAMeeting();

    C_TNoluBE* backEnd = C_TNoluBE::Get();
    main->SetSessionUrl(ConnectorSchemeWord() + QStringLiteral("://?deviceowner=") +
                        (backEnd ? backEnd->GetDeviceOwnerKey() : QString()) + QStringLiteral("&sessionkey=") +
                        m_sessionKey);

    // An empty key fails here without LoadPackage being called.
    if (m_packageKey.isEmpty() || !main->LoadPackage(m_packageKey)) {
        m_error = kErrorPackage;
        return false;
    }

    if (C_TPathManager* paths = C_TPathManager::GetInstance()) {
        // The folder name is appended directly, so the base path has to end with a separator; the
        // closing slash makes the result a folder path.
        const QString folder =
            (permanent ? paths->GetPermanentsFolder() : paths->GetSessionsFolder()) + folderName + QLatin1Char('/');
        // A folder that cannot be created gives only a warning: the image provider still gets the
        // path and the join goes on.
        if (!CreatePath(folder))
            TLOG_WARNING(QStringLiteral("C_TRoomConnector::Step5_SetupBeforeStartSession() > cannot create ") + folder);
        auto* resources = main->GetResourceManager();
        if (resources && resources->GetImageProvider()) resources->GetImageProvider()->SetDownloadFolder(folder);
    }

    main->SetProgress(kConnectorProgressStep5);
    return m_error == 0;
}

// Step 5 calls this before it loads the package and before step 6 connects. Values out of range
// either get a default (widgets, webcam rate) or leave the bandwidth manager's setting alone
// (qualities, resolution, rates).
void C_TRoomConnector::ApplyMediaConf()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!main || !backEnd) return;
    const s_TBEConf conf = backEnd->GetBEConf();

    main->SetConfString(QStringLiteral("max_video_widget"),
                        QString::number(conf.m_maxVideoWidget < 1 ? kConnectorDefaultVideoWidgets : conf.m_maxVideoWidget));
    // Works one way only: a set flag turns voice detection off in the engine and in the option,
    // while a cleared flag leaves the present choice as it is.
    if (conf.m_disableVad) {
        C_TAudioManager* audio = main->GetAudioManager();
        if (audio && audio->HasEngine()) emit audio->S_SetVAD(false);
        main->SetConfString(MakeConfKey(TConfOption::VOICE_DETECTION), QStringLiteral("0"), true);
    }
    main->SetConfString(QStringLiteral("ROTATE_WEBCAM_180"),
                        conf.m_flipWebcamDedock180 ? QStringLiteral("true") : QStringLiteral("false"));

    if (C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance()) {
        bandwidth->ConfigureDocumentFormat(conf.m_documentFormat);
        // -1 is passed on as a setting of its own; from -2 down the quality is left unchanged.
        if (conf.m_imageQuality >= -1) bandwidth->ConfigureImageCompression(conf.m_imageQuality);
        if (conf.m_screenSharingQuality >= -1) bandwidth->ConfigureScreenSharingCompression(conf.m_screenSharingQuality);
        if (conf.m_webcamWidth > 0 && conf.m_webcamHeight > 0)
            bandwidth->ConfigureWebcamResolution(conf.m_webcamWidth, conf.m_webcamHeight);
        ConnectorConfigureRange(conf.m_audioMinBitrate, conf.m_audioMaxBitrate, conf.m_audioBitrate,
                                [bandwidth](int min, int max) { bandwidth->ConfigureAudioKbps(min, max); });
        ConnectorConfigureRange(conf.m_webcamMinBitrate, conf.m_webcamMaxBitrate, conf.m_webcamBitrate,
                                [bandwidth](int min, int max) { bandwidth->ConfigureWebcamKbps(min, max); });
        ConnectorConfigureRange(conf.m_videoHDMinBitrate, conf.m_videoHDMaxBitrate, conf.m_videoHDBitrate,
                                [bandwidth](int min, int max) { bandwidth->ConfigureHDVideoKbps(min, max); });
    }

    main->SetConfString(MakeConfKey(TConfOption::WEBCAM_FPS),
                        QString::number(conf.m_webcamFps < 1 ? kConnectorDefaultWebcamFps : conf.m_webcamFps));

    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    if (!bandwidth) return;
    // The file channel's range: minimum 5..10000, maximum 5..25000 and never below it.
    if (conf.m_fileMinBitrate > 0 && conf.m_fileMaxBitrate > 0)
        bandwidth->ConfigureFileKbps(conf.m_fileMinBitrate, conf.m_fileMaxBitrate);
    bandwidth->ConfigreUDPMaxLossUp(conf.m_udpMaxLossUp);
    bandwidth->ConfigureWebcamShutdown(conf.m_webcamRttStop, conf.m_webcamRttRestart);
    bandwidth->ConfigureTCPDrop(conf.m_tcpRttStartDrop, conf.m_tcpRttStop, conf.m_tcpStopDurationMs,
                                conf.m_tcpResetPeriodMs);
    bandwidth->ConfigureFileRttChanges(conf.m_rttFileVeryGood, conf.m_rttFileLow, conf.m_rttFileMax);
    // Comes last so that it runs after all the rates above have been configured.
    bandwidth->ApplyKbps();
}

bool C_TRoomConnector::Step6_ConnectToSession()
{
    TASSERT_GUI_THREAD();
    if (m_error != 0) return false;
    TLOG1(QStringLiteral("C_TRoomConnector::Step6_ConnectToSession()"));
    C_TMain* main = C_TMain::Get();
    I_TServersManager* servers = ConnectorServers();
    const QString refused = QStringLiteral("Can't connect to Gorvane server, please check your internet access.");
    // Without a logical channel nothing would ever start the table: the join would wait at
    // its last progress value.
    if (!servers || m_session.m_logicalPorts.isEmpty()) {
        // Logged only when there is a servers manager, to tell missing ports apart from a missing
        // manager; both end with the same error line and code.
        if (servers) TLOG_WARNING(QStringLiteral("C_TRoomConnector::Step6_ConnectToSession() > no port for the logical channel"));
        TLOG_ERROR(refused);
        m_error = kErrorNetwork;
        return false;
    }
    // Hosts, ports and the crypt key must all be set before ConnectAll. Only the logical channel's
    // ports were checked; the other three are handed over even when their lists are empty.
    servers->SetServerConfig(TChannel::kLogical, m_session.m_logicalHost, m_session.m_logicalPorts);
    servers->SetServerConfig(TChannel::kAudio, m_session.m_audioHost, m_session.m_audioPorts);
    servers->SetServerConfig(TChannel::kVideo, m_session.m_videoHost, m_session.m_videoPorts);
    servers->SetServerConfig(TChannel::kFile, m_session.m_fileHost, m_session.m_filePorts);
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    servers->SetSessionKey(backEnd ? backEnd->GetSessionCryptKey().toLatin1() : QByteArray());
    if (!servers->ConnectAll(main->IsUnpluggedMode())) {
        TLOG_ERROR(refused);
        m_error = kErrorNetwork;
        return false;
    }
    if (C_TContactServer* contact = C_TContactServer::GetInstance()) {
        contact->Update();
        // Update may end the connection.
        if (C_TContactServer* still = C_TContactServer::GetInstance()) still->SendPendingMessages();
    }
    return m_error == 0;
}

bool C_TRoomConnector::Step7_AuthenticateToSession()
{
    TASSERT_GUI_THREAD();
    if (m_error != 0) return false;
    TLOG1(QStringLiteral("C_TMeeting::Step7_AuthenticateToSession()"));
    C_TMain* main = C_TMain::Get();
    I_TServersManager* servers = ConnectorServers();
    // Uses the token TakeSession copied from the last join. A missing servers manager is treated
    // like a refusal.
    if (servers && servers->Authenticate(m_sessionToken)) {
        if (C_TContactServer* contact = C_TContactServer::GetInstance()) {
            contact->SendMyStatus(TContactPresence::IN_TABLE);
            contact->Update();
            // The instance is fetched again because Update may end the connection, as in step 6.
            if (C_TContactServer* still = C_TContactServer::GetInstance()) still->SendPendingMessages();
        }
        return true;
    }
    TLOG_ERROR(QStringLiteral("C_TMain::LogToRoom() Connection refused"));
    C_TAudioManager* audio = main->GetAudioManager();
    if (audio && audio->HasEngine()) {
        emit audio->S_MuteMicro(true);
        emit audio->S_MuteSpeaker(true);
    }
    m_error = kErrorNetwork;
    return false;
}

void C_TRoomConnector::ProcessFailed()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    if (m_error == kErrorPackageChanged && !m_retried) {
        // Set before the nested call, so a second package change in the restarted attempt goes on
        // to the failure messages and cannot recurse again.
        m_retried = true;
        TLOG1(QStringLiteral("C_TRoomConnector::ProcessFailed() > Session has chaned, retry the process."));
        // m_password holds a password typed at the prompt too. The nested attempt reports its own
        // outcome, so this one returns without sending messages.
        JoinTheRoom(m_password);
        return;
    }
    // The panel leaves the loading page first, then the error code follows, then the notice that
    // the room was left.
    main->SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::TABLE, QString());
    main->SendToGUI(TGuiMessage::CORE_JOIN_RESULT, m_error, QString());
    main->SendToGUI(TGuiMessage::CORE_ROOM_LEFT, 0, QString());
    if (C_TChatManager* chat = main->GetChatManager()) chat->LeaveMeeting();
    if (main->IsInTable()) main->Reset();
}
