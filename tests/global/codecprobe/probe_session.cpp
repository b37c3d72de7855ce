// Case-file fields of the session, server and user messages, the logical-frame
// acknowledgement and the UDP maintenance messages. The names are the peer codec's (the
// Parts' member names, or a plain label where a Part names none); each pair below maps
// them to the members of one class.
#include "codecprobe.h"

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

#include <QVector>

namespace {

template <typename T>
const T* As(const S_TMessage& message)
{
    return dynamic_cast<const T*>(&message);
}

template <typename T>
T* As(S_TMessage& message, QString* error)
{
    T* typed = dynamic_cast<T*>(&message);
    if (!typed && error) *error = QStringLiteral("message of type %1 is not of the expected class").arg(message.GetType());
    return typed;
}

QJsonArray SlotsToJson(const QVector<quint8>& slotList)
{
    QJsonArray out;
    for (quint8 slot : slotList) out.append(int(slot));
    return out;
}

// A list of bytes (user slotList); a missing key keeps the list.
bool SlotsFromJson(const QJsonObject& o, const char* key, QVector<quint8>& slotList, QString* error)
{
    const QString name = QLatin1String(key);
    if (!o.contains(name)) return true;
    const QJsonValue v = o.value(name);
    if (!v.isArray()) {
        if (error) *error = name + QStringLiteral(": not a list");
        return false;
    }
    QVector<quint8> out;
    for (const QJsonValue& e : v.toArray()) {
        QJsonObject one;
        one.insert(name, e);
        quint8 slot = 0;
        if (!Probe::U8(one, key, slot, error)) return false;
        out.append(slot);
    }
    slotList = out;
    return true;
}

// ---- 0, 1, 2: no body

QJsonObject NoFields(const S_TMessage&)
{
    return QJsonObject();
}

bool NoFieldsFrom(const QJsonObject&, S_TMessage&, QString*)
{
    return true;
}

// ---- 3 INFO

QJsonObject InfoTo(const S_TMessage& message)
{
    const S_TInfo* m = As<S_TInfo>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_intInfo"), Probe::I64(m->m_intInfo)},
                       {QStringLiteral("m_stringInfo"), m->m_stringInfo}};
}

bool InfoFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TInfo* m = As<S_TInfo>(message, e);
    return m && Probe::I64(f, "m_intInfo", m->m_intInfo, e) && Probe::Text(f, "m_stringInfo", m->m_stringInfo, e);
}

// ---- 38 SERVER_REMOVE_SESSION

QJsonObject RemoveSessionTo(const S_TMessage& message)
{
    const S_TServerRemoveSession* m = As<S_TServerRemoveSession>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_session_ID"), Probe::U64(m->m_session_ID)}};
}

bool RemoveSessionFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TServerRemoveSession* m = As<S_TServerRemoveSession>(message, e);
    return m && Probe::U64(f, "m_session_ID", m->m_session_ID, e);
}

// ---- 39 SERVER_ASK_NEW_SESSION, 40 SERVER_RET_NEW_SESSION

QJsonObject AskNewSessionTo(const S_TMessage& message)
{
    const S_TServerAskNewSession* m = As<S_TServerAskNewSession>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_room_ID"), Probe::U64(m->m_room_ID)},
                       {QStringLiteral("m_session_ID"), Probe::U64(m->m_session_ID)},
                       {QStringLiteral("data"), Probe::Bytes(m->m_data)}};
}

bool AskNewSessionFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TServerAskNewSession* m = As<S_TServerAskNewSession>(message, e);
    return m && Probe::U64(f, "m_room_ID", m->m_room_ID, e) && Probe::U64(f, "m_session_ID", m->m_session_ID, e)
           && Probe::Bytes(f, "data", m->m_data, e);
}

QJsonObject RetNewSessionTo(const S_TMessage& message)
{
    const S_TServerRetNewSession* m = As<S_TServerRetNewSession>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_room_ID"), Probe::U64(m->m_room_ID)},
                       {QStringLiteral("m_session_ID"), Probe::U64(m->m_session_ID)},
                       {QStringLiteral("result"), int(m->result)},
                       {QStringLiteral("data"), Probe::Bytes(m->m_data)}};
}

bool RetNewSessionFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TServerRetNewSession* m = As<S_TServerRetNewSession>(message, e);
    return m && Probe::U64(f, "m_room_ID", m->m_room_ID, e) && Probe::U64(f, "m_session_ID", m->m_session_ID, e)
           && Probe::U8(f, "result", m->result, e) && Probe::Bytes(f, "data", m->m_data, e);
}

// ---- 41 SERVER_ASK_SERVER_CONNECT

QJsonObject AskServerConnectTo(const S_TMessage& message)
{
    const S_TServerAskServerConnect* m = As<S_TServerAskServerConnect>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_tokenBO"), m->m_tokenBO},
                       {QStringLiteral("m_ip"), m->m_ip},
                       {QStringLiteral("m_port"), int(m->m_port)}};
}

bool AskServerConnectFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TServerAskServerConnect* m = As<S_TServerAskServerConnect>(message, e);
    return m && Probe::Text(f, "m_tokenBO", m->m_tokenBO, e) && Probe::Text(f, "m_ip", m->m_ip, e)
           && Probe::U16(f, "m_port", m->m_port, e);
}

// ---- 42 SERVER_ASK_CONNECT

QJsonObject AskConnectTo(const S_TMessage& message)
{
    const S_TServerAskConnect* m = As<S_TServerAskConnect>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_tokenBO"), m->m_tokenBO},
                       {QStringLiteral("m_authorization"), m->m_authorization},
                       {QStringLiteral("room_open"), m->m_roomOpen},
                       {QStringLiteral("password_lock"), m->m_roomPwdLock},
                       {QStringLiteral("room_password"), Probe::Bytes(m->m_roomPassword)}};
}

bool AskConnectFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TServerAskConnect* m = As<S_TServerAskConnect>(message, e);
    return m && Probe::Text(f, "m_tokenBO", m->m_tokenBO, e) && Probe::Text(f, "m_authorization", m->m_authorization, e)
           && Probe::Bool(f, "room_open", m->m_roomOpen, e) && Probe::Bool(f, "password_lock", m->m_roomPwdLock, e)
           && Probe::Bytes(f, "room_password", m->m_roomPassword, e);
}

// ---- 43 SERVER_CONNECT

QJsonObject ServerConnectTo(const S_TMessage& message)
{
    const S_TServerConnect* m = As<S_TServerConnect>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_authorization"), m->m_authorization},
                       {QStringLiteral("m_error_id"), int(m->m_error_id)}};
}

bool ServerConnectFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TServerConnect* m = As<S_TServerConnect>(message, e);
    return m && Probe::Text(f, "m_authorization", m->m_authorization, e)
           && Probe::U8(f, "m_error_id", m->m_error_id, e);
}

// ---- 44 SESSION_CONNECT

QJsonObject SessionConnectTo(const S_TMessage& message)
{
    const S_TSessionConnect* m = As<S_TSessionConnect>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("session_id"), Probe::U64(m->session_id)},
                       {QStringLiteral("error_id"), int(m->error_id)},
                       {QStringLiteral("slot_id"), int(m->slot_id)}};
}

bool SessionConnectFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TSessionConnect* m = As<S_TSessionConnect>(message, e);
    return m && Probe::U64(f, "session_id", m->session_id, e) && Probe::U8(f, "error_id", m->error_id, e)
           && Probe::U8(f, "slot_id", m->slot_id, e);
}

// ---- 57 SESSION_UPDATE

QJsonObject SessionUpdateTo(const S_TMessage& message)
{
    const S_TSessionUpdateFromToken* m = As<S_TSessionUpdateFromToken>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("client_token"), m->client_token}};
}

bool SessionUpdateFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TSessionUpdateFromToken* m = As<S_TSessionUpdateFromToken>(message, e);
    return m && Probe::Text(f, "client_token", m->client_token, e);
}

// ---- 59, 62, 66: a session id

template <typename T>
QJsonObject SessionIdTo(const S_TMessage& message)
{
    const T* m = As<T>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("session_id"), Probe::U64(m->session_id)}};
}

template <typename T>
bool SessionIdFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    T* m = As<T>(message, e);
    return m && Probe::U64(f, "session_id", m->session_id, e);
}

// ---- 63, 64, 65: a session id and an info code

template <typename T>
QJsonObject SessionInfoTo(const S_TMessage& message)
{
    const T* m = As<T>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("session_id"), Probe::U64(m->session_id)},
                       {QStringLiteral("info"), qint64(m->m_info)}};
}

template <typename T>
bool SessionInfoFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    T* m = As<T>(message, e);
    return m && Probe::U64(f, "session_id", m->session_id, e) && Probe::U32(f, "info", m->m_info, e);
}

// ---- 60 SESSION_DESCRIPTION

QJsonObject DescriptionTo(const S_TMessage& message)
{
    const S_TSessionDescription* m = As<S_TSessionDescription>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("session_id"), Probe::U64(m->session_id)},
                       {QStringLiteral("room_id"), Probe::U64(m->m_roomId)},
                       {QStringLiteral("owner_id"), Probe::U64(m->owner_id)},
                       {QStringLiteral("name"), m->name},
                       {QStringLiteral("max_user"), int(m->max_user)},
                       {QStringLiteral("nb_user"), int(m->nb_user)},
                       {QStringLiteral("view_follow_id"), Probe::U64(m->m_viewFollowId)},
                       {QStringLiteral("media_follow_id"), Probe::U64(m->m_mediaFollowId)},
                       {QStringLiteral("media_given_id"), Probe::U64(m->m_mediaGivenId)},
                       {QStringLiteral("created_time"), Probe::U64(m->created_time)},
                       {QStringLiteral("duration"), qint64(m->duration)},
                       {QStringLiteral("open"), m->open},
                       {QStringLiteral("password_protected"), m->m_passwordProtected},
                       {QStringLiteral("confidential"), m->m_confidential},
                       {QStringLiteral("secrecy"), int(m->m_secrecy)},
                       {QStringLiteral("reserved"), int(m->m_reserved)},
                       {QStringLiteral("m_permanent"), m->m_permanent},
                       {QStringLiteral("reserved_slots"), SlotsToJson(m->m_reservedSlots)},
                       {QStringLiteral("occupied_slots"), SlotsToJson(m->m_occupiedSlots)}};
}

bool DescriptionFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TSessionDescription* m = As<S_TSessionDescription>(message, e);
    return m && Probe::U64(f, "session_id", m->session_id, e) && Probe::U64(f, "room_id", m->m_roomId, e)
           && Probe::U64(f, "owner_id", m->owner_id, e) && Probe::Text(f, "name", m->name, e)
           && Probe::U16(f, "max_user", m->max_user, e) && Probe::U16(f, "nb_user", m->nb_user, e)
           && Probe::U64(f, "view_follow_id", m->m_viewFollowId, e)
           && Probe::U64(f, "media_follow_id", m->m_mediaFollowId, e)
           && Probe::U64(f, "media_given_id", m->m_mediaGivenId, e)
           && Probe::U64(f, "created_time", m->created_time, e) && Probe::U32(f, "duration", m->duration, e)
           && Probe::Bool(f, "open", m->open, e) && Probe::Bool(f, "password_protected", m->m_passwordProtected, e)
           && Probe::Bool(f, "confidential", m->m_confidential, e) && Probe::U8(f, "secrecy", m->m_secrecy, e)
           && Probe::U8(f, "reserved", m->m_reserved, e) && Probe::Bool(f, "m_permanent", m->m_permanent, e)
           && SlotsFromJson(f, "reserved_slots", m->m_reservedSlots, e)
           && SlotsFromJson(f, "occupied_slots", m->m_occupiedSlots, e);
}

// ---- 67 NEW_USER_DESCRIPTION

QJsonObject NewUserTo(const S_TMessage& message)
{
    const S_TNewUserDescription* m = As<S_TNewUserDescription>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("session_id"), Probe::U64(m->session_id)},
                       {QStringLiteral("m_user_ids"), Probe::U64(m->m_user_ids)},
                       {QStringLiteral("name"), m->name},
                       {QStringLiteral("contact"), m->contact},
                       {QStringLiteral("slot"), int(m->slot)},
                       {QStringLiteral("rights_byte"), int(m->m_rights)},
                       {QStringLiteral("m_user_bot"), m->m_user_bot},
                       {QStringLiteral("m_user_is_device"), m->m_user_is_device},
                       {QStringLiteral("m_user_guest"), m->m_user_guest}};
}

bool NewUserFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TNewUserDescription* m = As<S_TNewUserDescription>(message, e);
    return m && Probe::U64(f, "session_id", m->session_id, e) && Probe::U64(f, "m_user_ids", m->m_user_ids, e)
           && Probe::Text(f, "name", m->name, e) && Probe::Text(f, "contact", m->contact, e)
           && Probe::U8(f, "slot", m->slot, e) && Probe::U8(f, "rights_byte", m->m_rights, e)
           && Probe::Bool(f, "m_user_bot", m->m_user_bot, e)
           && Probe::Bool(f, "m_user_is_device", m->m_user_is_device, e)
           && Probe::Bool(f, "m_user_guest", m->m_user_guest, e);
}

// ---- 68 USER_SELF_INFOS

QJsonObject UserInfosTo(const S_TMessage& message)
{
    const S_TUserInformations* m = As<S_TUserInformations>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("slot"), int(m->slot)},
                       {QStringLiteral("speaking_zones"), qint64(m->m_user_talkZone)},
                       {QStringLiteral("listening_zones"), qint64(m->m_user_listenZone)},
                       {QStringLiteral("m_user_videoShowZone"), int(m->m_user_videoShowZone)},
                       {QStringLiteral("m_user_videoReceiveZone"), int(m->m_user_videoReceiveZone)},
                       {QStringLiteral("m_user_actionZone"), int(m->m_user_actionZone)},
                       {QStringLiteral("m_user_webcamId"), int(m->m_user_webcamId)},
                       {QStringLiteral("hand_up"), m->m_user_handUp},
                       {QStringLiteral("animator"), m->m_user_animator}};
}

bool UserInfosFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TUserInformations* m = As<S_TUserInformations>(message, e);
    return m && Probe::U8(f, "slot", m->slot, e) && Probe::U32(f, "speaking_zones", m->m_user_talkZone, e)
           && Probe::U32(f, "listening_zones", m->m_user_listenZone, e)
           && Probe::U8(f, "m_user_videoShowZone", m->m_user_videoShowZone, e)
           && Probe::U8(f, "m_user_videoReceiveZone", m->m_user_videoReceiveZone, e)
           && Probe::U8(f, "m_user_actionZone", m->m_user_actionZone, e)
           && Probe::I32(f, "m_user_webcamId", m->m_user_webcamId, e) && Probe::Bool(f, "hand_up", m->m_user_handUp, e)
           && Probe::Bool(f, "animator", m->m_user_animator, e);
}

// ---- 69 USER_RIGHTS

QJsonObject UserRightsTo(const S_TMessage& message)
{
    const S_TUserRights* m = As<S_TUserRights>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("slot"), int(m->slot)},
                       {QStringLiteral("m_user_isMaster"), m->m_user_isMaster},
                       {QStringLiteral("m_allowMic"), m->m_allowMic},
                       {QStringLiteral("speaker"), m->m_allowSpeaker},
                       {QStringLiteral("m_allowCam"), m->m_allowCam},
                       {QStringLiteral("chat"), m->m_allowChat},
                       {QStringLiteral("hand"), m->m_allowHand},
                       {QStringLiteral("avatar"), m->m_allowAvatar},
                       {QStringLiteral("last_flag"), m->m_lastFlag}};
}

bool UserRightsFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TUserRights* m = As<S_TUserRights>(message, e);
    return m && Probe::U8(f, "slot", m->slot, e) && Probe::Bool(f, "m_user_isMaster", m->m_user_isMaster, e)
           && Probe::Bool(f, "m_allowMic", m->m_allowMic, e) && Probe::Bool(f, "speaker", m->m_allowSpeaker, e)
           && Probe::Bool(f, "m_allowCam", m->m_allowCam, e) && Probe::Bool(f, "chat", m->m_allowChat, e)
           && Probe::Bool(f, "hand", m->m_allowHand, e) && Probe::Bool(f, "avatar", m->m_allowAvatar, e)
           && Probe::Bool(f, "last_flag", m->m_lastFlag, e);
}

// ---- 70 ALLOW_USER_ENTER

QJsonObject AllowUserTo(const S_TMessage& message)
{
    const S_TSessionAllowUser* m = As<S_TSessionAllowUser>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("session_id"), Probe::U64(m->session_id)},
                       {QStringLiteral("user_id"), Probe::U64(m->user_id)},
                       {QStringLiteral("answer"), int(m->answer)},
                       {QStringLiteral("data"), Probe::Bytes(m->m_data)}};
}

bool AllowUserFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TSessionAllowUser* m = As<S_TSessionAllowUser>(message, e);
    return m && Probe::U64(f, "session_id", m->session_id, e) && Probe::U64(f, "user_id", m->user_id, e)
           && Probe::U8(f, "answer", m->answer, e) && Probe::Bytes(f, "data", m->m_data, e);
}

// ---- 71 SOCKET_STATUS

QJsonObject SocketStatusTo(const S_TMessage& message)
{
    const S_TSocketStatus* m = As<S_TSocketStatus>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("socket_status"), int(m->socket_status)},
                       {QStringLiteral("socket_ipv4"), qint64(m->socket_ipv4)},
                       {QStringLiteral("socket_port"), int(m->socket_port)},
                       {QStringLiteral("value"), Probe::U64(m->m_value)}};
}

bool SocketStatusFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TSocketStatus* m = As<S_TSocketStatus>(message, e);
    return m && Probe::I32(f, "socket_status", m->socket_status, e) && Probe::U32(f, "socket_ipv4", m->socket_ipv4, e)
           && Probe::I32(f, "socket_port", m->socket_port, e) && Probe::U64(f, "value", m->m_value, e);
}

// ---- 76 ASK_DUMMY, 77 DUMMY

QJsonObject AskDummyTo(const S_TMessage& message)
{
    const S_TAskDummy* m = As<S_TAskDummy>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_dummy"), qint64(m->m_dummy)}};
}

bool AskDummyFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TAskDummy* m = As<S_TAskDummy>(message, e);
    return m && Probe::U32(f, "m_dummy", m->m_dummy, e);
}

QJsonObject DummyTo(const S_TMessage& message)
{
    const S_TDummy* m = As<S_TDummy>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("dummy"), qint64(m->dummy)}};
}

bool DummyFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TDummy* m = As<S_TDummy>(message, e);
    return m && Probe::U32(f, "dummy", m->dummy, e);
}

// ---- 79 CLIENT_SELF_CHANGE_INFO

QJsonObject SelfChangeTo(const S_TMessage& message)
{
    const S_TClientSelfChangeInfo* m = As<S_TClientSelfChangeInfo>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("talkZone"), qint64(m->talkZone)},
                       {QStringLiteral("listenZone"), qint64(m->listenZone)},
                       {QStringLiteral("m_user_videoShowZone"), int(m->m_user_videoShowZone)},
                       {QStringLiteral("m_user_videoReceiveZone"), int(m->m_user_videoReceiveZone)},
                       {QStringLiteral("actionZone"), int(m->actionZone)},
                       {QStringLiteral("webcamID"), int(m->webcamID)},
                       {QStringLiteral("hand_up"), m->m_handUp},
                       {QStringLiteral("animator"), m->m_animator}};
}

bool SelfChangeFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TClientSelfChangeInfo* m = As<S_TClientSelfChangeInfo>(message, e);
    return m && Probe::U32(f, "talkZone", m->talkZone, e) && Probe::U32(f, "listenZone", m->listenZone, e)
           && Probe::U8(f, "m_user_videoShowZone", m->m_user_videoShowZone, e)
           && Probe::U8(f, "m_user_videoReceiveZone", m->m_user_videoReceiveZone, e)
           && Probe::U8(f, "actionZone", m->actionZone, e) && Probe::I32(f, "webcamID", m->webcamID, e)
           && Probe::Bool(f, "hand_up", m->m_handUp, e) && Probe::Bool(f, "animator", m->m_animator, e);
}

// ---- 80 CLIENT_RIGHTS_CHANGE_INFO

QJsonObject RightsChangeTo(const S_TMessage& message)
{
    const S_TClientRightsChangeInfo* m = As<S_TClientRightsChangeInfo>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_master"), m->m_master},
                       {QStringLiteral("m_allowMic"), m->m_allowMic},
                       {QStringLiteral("speaker"), m->m_allowSpeaker},
                       {QStringLiteral("m_allowCam"), m->m_allowCam},
                       {QStringLiteral("chat"), m->m_allowChat},
                       {QStringLiteral("hand"), m->m_allowHand},
                       {QStringLiteral("avatar"), m->m_allowAvatar},
                       {QStringLiteral("last_flag"), m->m_lastFlag}};
}

bool RightsChangeFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TClientRightsChangeInfo* m = As<S_TClientRightsChangeInfo>(message, e);
    return m && Probe::Bool(f, "m_master", m->m_master, e) && Probe::Bool(f, "m_allowMic", m->m_allowMic, e)
           && Probe::Bool(f, "speaker", m->m_allowSpeaker, e) && Probe::Bool(f, "m_allowCam", m->m_allowCam, e)
           && Probe::Bool(f, "chat", m->m_allowChat, e) && Probe::Bool(f, "hand", m->m_allowHand, e)
           && Probe::Bool(f, "avatar", m->m_allowAvatar, e) && Probe::Bool(f, "last_flag", m->m_lastFlag, e);
}

// ---- 81 SESSION_UPDATE_BY_MASTER

QJsonObject UpdateByMasterTo(const S_TMessage& message)
{
    const S_TSessionUpdateByMaster* m = As<S_TSessionUpdateByMaster>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_uidToViewFollow"), Probe::U64(m->m_uidToViewFollow)},
                       {QStringLiteral("m_uidToMediaFollow"), Probe::U64(m->m_uidToMediaFollow)},
                       {QStringLiteral("m_uidMediaFollowGiven"), Probe::U64(m->m_uidMediaFollowGiven)},
                       {QStringLiteral("m_session_max_client"), int(m->m_session_max_client)},
                       {QStringLiteral("m_roomOpen"), m->m_roomOpen},
                       {QStringLiteral("m_roomConfidential"), m->m_roomConfidential},
                       {QStringLiteral("m_roomPwdLock"), m->m_roomPwdLock},
                       {QStringLiteral("password"), Probe::Bytes(m->m_password)},
                       {QStringLiteral("secrecy"), int(m->m_secrecy)}};
}

bool UpdateByMasterFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TSessionUpdateByMaster* m = As<S_TSessionUpdateByMaster>(message, e);
    return m && Probe::U64(f, "m_uidToViewFollow", m->m_uidToViewFollow, e)
           && Probe::U64(f, "m_uidToMediaFollow", m->m_uidToMediaFollow, e)
           && Probe::U64(f, "m_uidMediaFollowGiven", m->m_uidMediaFollowGiven, e)
           && Probe::U16(f, "m_session_max_client", m->m_session_max_client, e)
           && Probe::Bool(f, "m_roomOpen", m->m_roomOpen, e)
           && Probe::Bool(f, "m_roomConfidential", m->m_roomConfidential, e)
           && Probe::Bool(f, "m_roomPwdLock", m->m_roomPwdLock, e) && Probe::Bytes(f, "password", m->m_password, e)
           && Probe::U8(f, "secrecy", m->m_secrecy, e);
}

// ---- 82 SESSION_KICK_BY_MASTER

QJsonObject KickTo(const S_TMessage& message)
{
    const S_TSessionKick* m = As<S_TSessionKick>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("m_uidToKick"), Probe::U64(m->m_uidToKick)}};
}

bool KickFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TSessionKick* m = As<S_TSessionKick>(message, e);
    return m && Probe::U64(f, "m_uidToKick", m->m_uidToKick, e);
}

// ---- 88 LOGICAL_FRAME_ACK

QJsonObject FrameAckTo(const S_TMessage& message)
{
    const S_TLogicalFrameAck* m = As<S_TLogicalFrameAck>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("logical_frame_id"), qint64(m->logical_frame_id)}};
}

bool FrameAckFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TLogicalFrameAck* m = As<S_TLogicalFrameAck>(message, e);
    return m && Probe::U32(f, "logical_frame_id", m->logical_frame_id, e);
}

// ---- 200 UDP_KEEP_ALIVE, 201 UDP_ACK

QJsonObject KeepAliveTo(const S_TMessage& message)
{
    const S_TUdpKeepAlive* m = As<S_TUdpKeepAlive>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("session_id"), Probe::U64(m->m_sessionId)},
                       {QStringLiteral("value"), int(m->m_value)}};
}

bool KeepAliveFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TUdpKeepAlive* m = As<S_TUdpKeepAlive>(message, e);
    return m && Probe::U64(f, "session_id", m->m_sessionId, e) && Probe::U8(f, "value", m->m_value, e);
}

QJsonObject UdpAckTo(const S_TMessage& message)
{
    const S_TUdpAck* m = As<S_TUdpAck>(message);
    if (!m) return QJsonObject();
    return QJsonObject{{QStringLiteral("value"), int(m->m_value)}};
}

bool UdpAckFrom(const QJsonObject& f, S_TMessage& message, QString* e)
{
    S_TUdpAck* m = As<S_TUdpAck>(message, e);
    return m && Probe::U8(f, "value", m->m_value, e);
}

}  // namespace

TREGISTER_PROBE(0, NoFields, NoFieldsFrom);
TREGISTER_PROBE(1, NoFields, NoFieldsFrom);
TREGISTER_PROBE(2, NoFields, NoFieldsFrom);
TREGISTER_PROBE(3, InfoTo, InfoFrom);
TREGISTER_PROBE(38, RemoveSessionTo, RemoveSessionFrom);
TREGISTER_PROBE(39, AskNewSessionTo, AskNewSessionFrom);
TREGISTER_PROBE(40, RetNewSessionTo, RetNewSessionFrom);
TREGISTER_PROBE(41, AskServerConnectTo, AskServerConnectFrom);
TREGISTER_PROBE(42, AskConnectTo, AskConnectFrom);
TREGISTER_PROBE(43, ServerConnectTo, ServerConnectFrom);
TREGISTER_PROBE(44, SessionConnectTo, SessionConnectFrom);
TREGISTER_PROBE(57, SessionUpdateTo, SessionUpdateFrom);
TREGISTER_PROBE(59, SessionIdTo<S_TSessionAskDescription>, SessionIdFrom<S_TSessionAskDescription>);
TREGISTER_PROBE(60, DescriptionTo, DescriptionFrom);
TREGISTER_PROBE(62, SessionIdTo<S_TSessionCreate>, SessionIdFrom<S_TSessionCreate>);
TREGISTER_PROBE(63, SessionInfoTo<S_TSessionAskDisconnect>, SessionInfoFrom<S_TSessionAskDisconnect>);
TREGISTER_PROBE(64, SessionInfoTo<S_TSessionDisconnect>, SessionInfoFrom<S_TSessionDisconnect>);
TREGISTER_PROBE(65, SessionInfoTo<S_TSessionAskDestroy>, SessionInfoFrom<S_TSessionAskDestroy>);
TREGISTER_PROBE(66, SessionIdTo<S_TSessionDestroy>, SessionIdFrom<S_TSessionDestroy>);
TREGISTER_PROBE(67, NewUserTo, NewUserFrom);
TREGISTER_PROBE(68, UserInfosTo, UserInfosFrom);
TREGISTER_PROBE(69, UserRightsTo, UserRightsFrom);
TREGISTER_PROBE(70, AllowUserTo, AllowUserFrom);
TREGISTER_PROBE(71, SocketStatusTo, SocketStatusFrom);
TREGISTER_PROBE(76, AskDummyTo, AskDummyFrom);
TREGISTER_PROBE(77, DummyTo, DummyFrom);
TREGISTER_PROBE(79, SelfChangeTo, SelfChangeFrom);
TREGISTER_PROBE(80, RightsChangeTo, RightsChangeFrom);
TREGISTER_PROBE(81, UpdateByMasterTo, UpdateByMasterFrom);
TREGISTER_PROBE(82, KickTo, KickFrom);
TREGISTER_PROBE(88, FrameAckTo, FrameAckFrom);
TREGISTER_PROBE(200, KeepAliveTo, KeepAliveFrom);
TREGISTER_PROBE(201, UdpAckTo, UdpAckFrom);
