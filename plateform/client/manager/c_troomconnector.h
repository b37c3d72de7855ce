#pragma once
#include "tguiresultcodes.h"
#include "s_troominfo.h"
#include "s_tsessioninfo.h"

#include <QString>
#include <QtGlobal>

class I_TJoinSteps;

// One attempt to join a room, from the user's request to an authenticated connection with
// the room servers: the room and a session from the back end (by room, meeting code or room
// link, asking for the password when needed), the package brought up to date, the core, the
// room, the audio and the download folder prepared, the media configuration applied, then
// the channels connected and authenticated. GUI thread only; the back-end requests and the
// password prompt turn the event loop.
//
// Trace points: "C_TRoomConnector::C_TRoomConnector(<room id>,<package
// key>,<link or code>)", "C_TRoomConnector::CreateFromCode(<code>)", each
// "C_TRoomConnector::JoinTheRoom" (never the password) and "C_TRoomConnector::~C_TRoomConnector".
class C_TRoomConnector
{
public:
    // Failure codes of the attempt besides the back end's result codes.
    static constexpr qint32 kErrorNetwork = TJoinResult::NETWORK;
    static constexpr qint32 kErrorNoPassword = TJoinResult::NO_PASSWORD;
    static constexpr qint32 kErrorAskPassword = TJoinResult::WRONG_PASSWORD;
    static constexpr qint32 kErrorPackage = TJoinResult::PACKAGE_FAILED;
    static constexpr qint32 kErrorPackageChanged = TJoinResult::PACKAGE_CHANGED;
    static constexpr qint32 kErrorUnusableAnswer = 666;

    C_TRoomConnector(const s_TRoomInfo& room, const QString& link, const QString& code, const QString& packageKey);
    ~C_TRoomConnector();
    C_TRoomConnector(const C_TRoomConnector&) = delete;
    C_TRoomConnector& operator=(const C_TRoomConnector&) = delete;

    // An empty room record, no link, no package key, and the code.
    static C_TRoomConnector* CreateFromCode(const QString& code);

    // Runs the steps; true only when every one succeeded in this call (false too when a
    // failure restarted the attempt, whatever the restart gave). A failure has been reported
    // to the GUI by then.
    bool JoinTheRoom(const QString& password);
    // Installs what JoinTheRoom asks before its steps (not owned); null: the steps run.
    static void SetJoinSteps(I_TJoinSteps* steps);

    // The steps; each answers false at once while an error is set.
    bool Step1_UpdateRoomInfo();
    bool Step2_MakeJoinRequest();
    bool Step4_UpdateThePackage();
    bool Step5_SetupBeforeStartSession();
    bool Step6_ConnectToSession();
    bool Step7_AuthenticateToSession();
    // The failure messages, or the one restart when the package changed.
    void ProcessFailed();
    // The back end's media configuration into the options and the bandwidth manager.
    void ApplyMediaConf();

    // A folder name the back end gave (session key, room id) is used only as one plain path
    // segment.
    static bool IsPlainFolderName(const QString& name);

    // ---- the attempt's state (fields in the order of the join's record) -----------------
    s_TSessionInfo m_session;  // channel hosts and ports of the join answer
    QString m_sessionToken;    // authenticates on the room servers
    qint32 m_error = 0;        // 0, or the failure code
    QString m_packageKey;      // the caller's, the room's, then every join answer's
    QString m_password;        // given to JoinTheRoom or typed at the prompt
    s_TRoomInfo m_room;
    QString m_link;
    QString m_code;
    bool m_joinedInStep1 = false;  // a link or code join already succeeded in step 1
    QString m_sessionKey;          // the join answer's _session_key
    bool m_retried = false;        // restarted once after 215
    bool m_reconnecting = false;   // set by the controller before it joins again

private:
    // The link and/or code requests with the current password (the code's answer decides).
    void JoinByLinkOrCode();
    // The room's password from the user; false when nothing was entered.
    bool AskPassword();
    // Takes the back end's session record and token of the last join.
    void TakeSession();
};
