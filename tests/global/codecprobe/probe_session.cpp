// Field converters of the session, server and user messages, the logical-frame
// acknowledgement and the UDP maintenance messages, each made from its class's field list,
// whose names are the peer codec's.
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

TREGISTER_PROBE_FIELDS(0, S_TEmpty);
TREGISTER_PROBE_FIELDS(1, S_TPing);
TREGISTER_PROBE_FIELDS(2, S_TPong);

// ---- 3 INFO

TREGISTER_PROBE_FIELDS(3, S_TInfo);

// ---- 38 SERVER_REMOVE_SESSION, 39 SERVER_ASK_NEW_SESSION, 40 SERVER_RET_NEW_SESSION

TREGISTER_PROBE_FIELDS(38, S_TServerRemoveSession);
TREGISTER_PROBE_FIELDS(39, S_TServerAskNewSession);
TREGISTER_PROBE_FIELDS(40, S_TServerRetNewSession);

// ---- 41 SERVER_ASK_SERVER_CONNECT, 42 SERVER_ASK_CONNECT, 43 SERVER_CONNECT

TREGISTER_PROBE_FIELDS(41, S_TServerAskServerConnect);
TREGISTER_PROBE_FIELDS(42, S_TServerAskConnect);
TREGISTER_PROBE_FIELDS(43, S_TServerConnect);

// ---- 44 SESSION_CONNECT, 57 SESSION_UPDATE

TREGISTER_PROBE_FIELDS(44, S_TSessionConnect);
TREGISTER_PROBE_FIELDS(57, S_TSessionUpdateFromToken);

// ---- 59, 62, 66: a session id; 63, 64, 65: a session id and an info code

TREGISTER_PROBE_FIELDS(59, S_TSessionAskDescription);
TREGISTER_PROBE_FIELDS(62, S_TSessionCreate);
TREGISTER_PROBE_FIELDS(66, S_TSessionDestroy);
TREGISTER_PROBE_FIELDS(63, S_TSessionAskDisconnect);
TREGISTER_PROBE_FIELDS(64, S_TSessionDisconnect);
TREGISTER_PROBE_FIELDS(65, S_TSessionAskDestroy);

// ---- 60 SESSION_DESCRIPTION

TREGISTER_PROBE_FIELDS(60, S_TSessionDescription);

// ---- 67 NEW_USER_DESCRIPTION, 68 USER_SELF_INFOS, 69 USER_RIGHTS

TREGISTER_PROBE_FIELDS(67, S_TNewUserDescription);
TREGISTER_PROBE_FIELDS(68, S_TUserInformations);
TREGISTER_PROBE_FIELDS(69, S_TUserRights);

// ---- 70 ALLOW_USER_ENTER, 71 SOCKET_STATUS

TREGISTER_PROBE_FIELDS(70, S_TSessionAllowUser);
TREGISTER_PROBE_FIELDS(71, S_TSocketStatus);

// ---- 76 ASK_DUMMY, 77 DUMMY

TREGISTER_PROBE_FIELDS(76, S_TAskDummy);
TREGISTER_PROBE_FIELDS(77, S_TDummy);

// ---- 79 CLIENT_SELF_CHANGE_INFO, 80 CLIENT_RIGHTS_CHANGE_INFO

TREGISTER_PROBE_FIELDS(79, S_TClientSelfChangeInfo);
TREGISTER_PROBE_FIELDS(80, S_TClientRightsChangeInfo);

// ---- 81 SESSION_UPDATE_BY_MASTER, 82 SESSION_KICK_BY_MASTER

TREGISTER_PROBE_FIELDS(81, S_TSessionUpdateByMaster);
TREGISTER_PROBE_FIELDS(82, S_TSessionKick);

// ---- 88 LOGICAL_FRAME_ACK, 200 UDP_KEEP_ALIVE, 201 UDP_ACK

TREGISTER_PROBE_FIELDS(88, S_TLogicalFrameAck);
TREGISTER_PROBE_FIELDS(200, S_TUdpKeepAlive);
TREGISTER_PROBE_FIELDS(201, S_TUdpAck);
