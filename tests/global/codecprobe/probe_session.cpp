// Case-file fields of the session, server and user messages, the logical-frame
// acknowledgement and the UDP maintenance messages. The names are the peer codec's (the
// Parts' member names, or a plain label where a Part names none); each list below maps
// them to the members of one class.
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "s_taskdummy.h"
#include "s_tclientrightschangeinfo.h"
#include "s_tclientselfchangeinfo.h"
#include "s_tdummy.h"
#include "s_tempty.h"
#include "s_tinfo.h"
#include "s_tlogicalframeack.h"
#include "s_tnewuserdescription.h"
#include "s_tping.h"
#include "s_tpong.h"
#include "s_tserveraskconnect.h"
#include "s_tserverasknewsession.h"
#include "s_tserveraskserverconnect.h"
#include "s_tserverconnect.h"
#include "s_tserverremovesession.h"
#include "s_tserverretnewsession.h"
#include "s_tsessionallowuser.h"
#include "s_tsessionaskdescription.h"
#include "s_tsessionaskdestroy.h"
#include "s_tsessionaskdisconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondestroy.h"
#include "s_tsessiondisconnect.h"
#include "s_tsessionkick.h"
#include "s_tsessionupdatebymaster.h"
#include "s_tsessionupdatefromtoken.h"
#include "s_tsocketstatus.h"
#include "s_tudpack.h"
#include "s_tudpkeepalive.h"
#include "s_tuserinformations.h"
#include "s_tuserrights.h"

// ---- 0, 1, 2: no body

TREGISTER_PROBE_FIELDS(0, S_TEmpty, {});
TREGISTER_PROBE_FIELDS(1, S_TPing, {});
TREGISTER_PROBE_FIELDS(2, S_TPong, {});

// ---- 3 INFO

TREGISTER_PROBE_FIELDS(3, S_TInfo, {{"m_intInfo", &M::m_intInfo}, {"m_stringInfo", &M::m_stringInfo}});

// ---- 38 SERVER_REMOVE_SESSION, 39 SERVER_ASK_NEW_SESSION, 40 SERVER_RET_NEW_SESSION

TREGISTER_PROBE_FIELDS(38, S_TServerRemoveSession, {{"m_session_ID", &M::m_session_ID}});
TREGISTER_PROBE_FIELDS(39, S_TServerAskNewSession,
                       {{"m_room_ID", &M::m_room_ID}, {"m_session_ID", &M::m_session_ID}, {"data", &M::m_data}});
TREGISTER_PROBE_FIELDS(40, S_TServerRetNewSession,
                       {{"m_room_ID", &M::m_room_ID},
                        {"m_session_ID", &M::m_session_ID},
                        {"result", &M::result},
                        {"data", &M::m_data}});

// ---- 41 SERVER_ASK_SERVER_CONNECT, 42 SERVER_ASK_CONNECT, 43 SERVER_CONNECT

TREGISTER_PROBE_FIELDS(41, S_TServerAskServerConnect,
                       {{"m_tokenBO", &M::m_tokenBO}, {"m_ip", &M::m_ip}, {"m_port", &M::m_port}});
TREGISTER_PROBE_FIELDS(42, S_TServerAskConnect,
                       {{"m_tokenBO", &M::m_tokenBO},
                        {"m_authorization", &M::m_authorization},
                        {"room_open", &M::m_roomOpen},
                        {"password_lock", &M::m_roomPwdLock},
                        {"room_password", &M::m_roomPassword}});
TREGISTER_PROBE_FIELDS(43, S_TServerConnect,
                       {{"m_authorization", &M::m_authorization}, {"m_error_id", &M::m_error_id}});

// ---- 44 SESSION_CONNECT, 57 SESSION_UPDATE

TREGISTER_PROBE_FIELDS(44, S_TSessionConnect,
                       {{"session_id", &M::session_id}, {"error_id", &M::error_id}, {"slot_id", &M::slot_id}});
TREGISTER_PROBE_FIELDS(57, S_TSessionUpdateFromToken, {{"client_token", &M::client_token}});

// ---- 59, 62, 66: a session id; 63, 64, 65: a session id and an info code

TREGISTER_PROBE_FIELDS(59, S_TSessionAskDescription, {{"session_id", &M::session_id}});
TREGISTER_PROBE_FIELDS(62, S_TSessionCreate, {{"session_id", &M::session_id}});
TREGISTER_PROBE_FIELDS(66, S_TSessionDestroy, {{"session_id", &M::session_id}});
TREGISTER_PROBE_FIELDS(63, S_TSessionAskDisconnect, {{"session_id", &M::session_id}, {"info", &M::m_info}});
TREGISTER_PROBE_FIELDS(64, S_TSessionDisconnect, {{"session_id", &M::session_id}, {"info", &M::m_info}});
TREGISTER_PROBE_FIELDS(65, S_TSessionAskDestroy, {{"session_id", &M::session_id}, {"info", &M::m_info}});

// ---- 60 SESSION_DESCRIPTION

TREGISTER_PROBE_FIELDS(60, S_TSessionDescription,
                       {{"session_id", &M::session_id},
                        {"room_id", &M::m_roomId},
                        {"owner_id", &M::owner_id},
                        {"name", &M::name},
                        {"max_user", &M::max_user},
                        {"nb_user", &M::nb_user},
                        {"view_follow_id", &M::m_viewFollowId},
                        {"media_follow_id", &M::m_mediaFollowId},
                        {"media_given_id", &M::m_mediaGivenId},
                        {"created_time", &M::created_time},
                        {"duration", &M::duration},
                        {"open", &M::open},
                        {"password_protected", &M::m_passwordProtected},
                        {"confidential", &M::m_confidential},
                        {"secrecy", &M::m_secrecy},
                        {"reserved", &M::m_reserved},
                        {"m_permanent", &M::m_permanent},
                        {"reserved_slots", &M::m_reservedSlots},
                        {"occupied_slots", &M::m_occupiedSlots}});

// ---- 67 NEW_USER_DESCRIPTION, 68 USER_SELF_INFOS, 69 USER_RIGHTS

TREGISTER_PROBE_FIELDS(67, S_TNewUserDescription,
                       {{"session_id", &M::session_id},
                        {"m_user_ids", &M::m_user_ids},
                        {"name", &M::name},
                        {"contact", &M::contact},
                        {"slot", &M::slot},
                        {"rights_byte", &M::m_rights},
                        {"m_user_bot", &M::m_user_bot},
                        {"m_user_is_device", &M::m_user_is_device},
                        {"m_user_guest", &M::m_user_guest}});
TREGISTER_PROBE_FIELDS(68, S_TUserInformations,
                       {{"slot", &M::slot},
                        {"speaking_zones", &M::m_user_talkZone},
                        {"listening_zones", &M::m_user_listenZone},
                        {"m_user_videoShowZone", &M::m_user_videoShowZone},
                        {"m_user_videoReceiveZone", &M::m_user_videoReceiveZone},
                        {"m_user_actionZone", &M::m_user_actionZone},
                        {"m_user_webcamId", &M::m_user_webcamId},
                        {"hand_up", &M::m_user_handUp},
                        {"animator", &M::m_user_animator}});
TREGISTER_PROBE_FIELDS(69, S_TUserRights,
                       {{"slot", &M::slot},
                        {"m_user_isMaster", &M::m_user_isMaster},
                        {"m_allowMic", &M::m_allowMic},
                        {"speaker", &M::m_allowSpeaker},
                        {"m_allowCam", &M::m_allowCam},
                        {"chat", &M::m_allowChat},
                        {"hand", &M::m_allowHand},
                        {"avatar", &M::m_allowAvatar},
                        {"last_flag", &M::m_lastFlag}});

// ---- 70 ALLOW_USER_ENTER, 71 SOCKET_STATUS

TREGISTER_PROBE_FIELDS(70, S_TSessionAllowUser,
                       {{"session_id", &M::session_id},
                        {"user_id", &M::user_id},
                        {"answer", &M::answer},
                        {"data", &M::m_data}});
TREGISTER_PROBE_FIELDS(71, S_TSocketStatus,
                       {{"socket_status", &M::socket_status},
                        {"socket_ipv4", &M::socket_ipv4},
                        {"socket_port", &M::socket_port},
                        {"value", &M::m_value}});

// ---- 76 ASK_DUMMY, 77 DUMMY

TREGISTER_PROBE_FIELDS(76, S_TAskDummy, {{"m_dummy", &M::m_dummy}});
TREGISTER_PROBE_FIELDS(77, S_TDummy, {{"dummy", &M::dummy}});

// ---- 79 CLIENT_SELF_CHANGE_INFO, 80 CLIENT_RIGHTS_CHANGE_INFO

TREGISTER_PROBE_FIELDS(79, S_TClientSelfChangeInfo,
                       {{"talkZone", &M::talkZone},
                        {"listenZone", &M::listenZone},
                        {"m_user_videoShowZone", &M::m_user_videoShowZone},
                        {"m_user_videoReceiveZone", &M::m_user_videoReceiveZone},
                        {"actionZone", &M::actionZone},
                        {"webcamID", &M::webcamID},
                        {"hand_up", &M::m_handUp},
                        {"animator", &M::m_animator}});
TREGISTER_PROBE_FIELDS(80, S_TClientRightsChangeInfo,
                       {{"m_master", &M::m_master},
                        {"m_allowMic", &M::m_allowMic},
                        {"speaker", &M::m_allowSpeaker},
                        {"m_allowCam", &M::m_allowCam},
                        {"chat", &M::m_allowChat},
                        {"hand", &M::m_allowHand},
                        {"avatar", &M::m_allowAvatar},
                        {"last_flag", &M::m_lastFlag}});

// ---- 81 SESSION_UPDATE_BY_MASTER, 82 SESSION_KICK_BY_MASTER

TREGISTER_PROBE_FIELDS(81, S_TSessionUpdateByMaster,
                       {{"m_uidToViewFollow", &M::m_uidToViewFollow},
                        {"m_uidToMediaFollow", &M::m_uidToMediaFollow},
                        {"m_uidMediaFollowGiven", &M::m_uidMediaFollowGiven},
                        {"m_session_max_client", &M::m_session_max_client},
                        {"m_roomOpen", &M::m_roomOpen},
                        {"m_roomConfidential", &M::m_roomConfidential},
                        {"m_roomPwdLock", &M::m_roomPwdLock},
                        {"password", &M::m_password},
                        {"secrecy", &M::m_secrecy}});
TREGISTER_PROBE_FIELDS(82, S_TSessionKick, {{"m_uidToKick", &M::m_uidToKick}});

// ---- 88 LOGICAL_FRAME_ACK, 200 UDP_KEEP_ALIVE, 201 UDP_ACK

TREGISTER_PROBE_FIELDS(88, S_TLogicalFrameAck, {{"logical_frame_id", &M::logical_frame_id}});
TREGISTER_PROBE_FIELDS(200, S_TUdpKeepAlive, {{"session_id", &M::m_sessionId}, {"value", &M::m_value}});
TREGISTER_PROBE_FIELDS(201, S_TUdpAck, {{"value", &M::m_value}});
