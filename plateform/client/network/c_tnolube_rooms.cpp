/*
 * Lists rooms and meetings, joins rooms and creates meetings and links through server requests. A
 * method usually builds a flat body or query, lets Execute send it, reads the JSON tree held by
 * the answer and returns the code mapped for its kind. The three ways to join share JoinBody for
 * the request and EndJoin for the answer, where a session token decides success. Results go to out
 * parameters or to members such as m_rooms, m_domainRooms and m_joinedRoomId. Whether a failure
 * clears or keeps older results differs between methods, so check this before changing the order
 * of steps.
 */
#include "c_tnolube.h"

#include "c_tmain.h"
#include "c_troom.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tjsonutils.h"
#include "tlog.h"
#include "tversion.h"

#include <cjson/cJSON.h>

namespace {
constexpr int kRoomsTimeoutMs = 35000;
// The limit is inclusive: a code of 254 characters is accepted, one of 255 is refused.
constexpr int kMaxMeetingCodeLength = 254;
const QString kProtocol = QString::fromLatin1(TVersion::kProtocol);

// The tree belongs to the answer, so the pointer is valid only while the caller keeps that answer.
// A missing answer gives null, which the cJSON type checks and lookups accept.
const cJSON* AnswerTree(const std::unique_ptr<s_THttpResult>& answer)
{
    return answer ? answer->GetJSON() : nullptr;
}

// Without a main object the client counts as plugged in, so a missing answer is then treated as an
// error.
bool RoomsUnplugged()
{
    const C_TMain* main = C_TMain::Get();
    return main && main->IsUnpluggedMode();
}

// A success whose answer must be read but is not JSON: 666, except in unplugged mode, where
// nothing was sent and nothing is read.
int NeedTree(int code, const std::unique_ptr<s_THttpResult>& answer)
{
    // A code other than 0 passes through unchanged, so a 404 stays 404. Only a 0 without a tree
    // can become 666.
    if (code != 0 || AnswerTree(answer) || RoomsUnplugged()) return code;
    return 666;
}

QString UtcText(const QDateTime& time)
{
    // Converts before formatting, as the text carries no zone: 14:00 at UTC+2 is written as
    // 12:00:00.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
}  // namespace

int C_TNoluBE::ListRooms()
{
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    QString product = ProductName();
    // Underscores and spaces both become hyphens in the product name, so "My_App 2" is sent as
    // "My-App-2".
    product.replace(QLatin1Char('_'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-'));
    body.insert(QStringLiteral("product"), product);
    std::unique_ptr<s_THttpResult> answer;
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("rooms/list"), body, QByteArray(), kRoomsTimeoutMs,
                             false, &answer);
    if (code == 0) {
        // Without the array the list stays as it was.
        const cJSON* rooms = cJSON_GetObjectItem(AnswerTree(answer), "rooms");
        // An empty array is a valid answer and empties the list, whereas a missing one leaves it
        // alone.
        if (cJSON_IsArray(rooms)) {
            // The picture requests turn the event loop: whoever reads the list meanwhile sees
            // the previous one whole, not half of the new one.
            QList<s_TRoomInfo> read;
            const cJSON* element = nullptr;
            cJSON_ArrayForEach(element, rooms)
            {
                s_TRoomInfo info;
                ParseRoomInfo(element, info);
                read.append(info);
            }
            m_rooms = read;
        }
    }
    return MapResult(code, kKindList);
}

int C_TNoluBE::ListDomainRooms()
{
    // This returns before the list is cleared, so the rooms read earlier stay available in
    // unplugged mode.
    if (RoomsUnplugged()) return 0;
    if (!GetHttp()) return 666;
    // Unlike ListRooms, this clears the list before the request, so a failure leaves it empty.
    // m_domainText is replaced only once a valid array has arrived.
    m_domainRooms.clear();
    std::unique_ptr<s_THttpResult> answer;
    const int code = Execute(s_THttpRequest::kGet, QStringLiteral("rooms/publics"), FlatHash(), TokenQuery(),
                             kRoomsTimeoutMs, false, &answer);
    if (code != 0) return MapResult(code, kKindList);
    const cJSON* json = AnswerTree(answer);
    if (!cJSON_IsArray(json)) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::ListDomainRooms : invalid json array"));
        return MapResult(666, kKindList);
    }
    // cJSON_Print allocates the text and returns null when it fails. fromUtf8 makes its own copy,
    // so the buffer can be released right after; without cJSON_free it would leak on each call.
    char* printed = cJSON_Print(json);
    m_domainText = printed ? QString::fromUtf8(printed) : QString();
    cJSON_free(printed);
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, json)
    {
        // Texts come from the flat hash, where a missing member reads as an empty string. An
        // incomplete room is therefore still listed, with empty fields.
        const FlatHash hash = JSONToHash(element);
        s_TRoomInfo info;
        info.m_name = hash.value(QStringLiteral("_room_name"));
        info.m_description = hash.value(QStringLiteral("_room_description"));
        info.m_description2 = hash.value(QStringLiteral("_room_description2"));
        info.m_description3 = hash.value(QStringLiteral("_room_description3"));
        info.m_url = hash.value(QStringLiteral("_room_url"));
        info.m_email = hash.value(QStringLiteral("_room_email"));
        info.m_phone = hash.value(QStringLiteral("_room_phone"));
        info.m_logoSha = hash.value(QStringLiteral("_room_logo_sha"));
        info.m_posX = hash.value(QStringLiteral("_room_posx"));
        info.m_posY = hash.value(QStringLiteral("_room_posy"));
        info.m_posZ = hash.value(QStringLiteral("_room_posz"));
        info.m_city = hash.value(QStringLiteral("_room_city"));
        info.m_country = hash.value(QStringLiteral("_room_country"));
        info.m_language = hash.value(QStringLiteral("_room_language"));
        info.m_meetingCode = hash.value(QStringLiteral("_room_meeting_code"));
        info.m_packageKey = hash.value(QStringLiteral("_room_package_key"));
        // Tags and catalogues are lists, so they are taken from the tree itself and not from the
        // flat texts. If there is no "room" object, both keep their initial state.
        const cJSON* room = cJSON_IsObject(element) ? cJSON_GetObjectItemCaseSensitive(element, "room") : nullptr;
        if (cJSON_IsObject(room)) {
            info.m_tags = StringMembers(cJSON_GetObjectItemCaseSensitive(room, "tags"));
            info.m_catalogs = StringMembers(cJSON_GetObjectItemCaseSensitive(room, "catalog"));
        }
        m_domainRooms.append(info);
    }
    return MapResult(code, kKindList);
}

int C_TNoluBE::ListMeetings(const QString& packageKey)
{
    if (!GetHttp()) return 666;
    m_activeMeetings.clear();
    // The query is put together here because it needs the package key next to the token. Both
    // values are encoded before they are joined, since a raw "&" inside one would start a new
    // parameter.
    const QByteArray query = "?package_key=" + EncodeUrlText(packageKey).toLatin1() + "&auth_token=" +
                             EncodeUrlText(m_authToken).toLatin1();
    std::unique_ptr<s_THttpResult> answer;
    const int code = Execute(s_THttpRequest::kGet, QStringLiteral("meetings/list"), FlatHash(), query, kRoomsTimeoutMs,
                             false, &answer);
    if (code != 0) return MapResult(code, kKindList);
    const cJSON* json = AnswerTree(answer);
    if (!cJSON_IsObject(json)) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::ListMeetings : invalid json object"));
        return MapResult(666, kKindList);
    }
    // Takes the first member of the object whatever its name is, so the array of meetings has to
    // come first. An empty object has no child, and the null then fails the array check and gives
    // 666.
    const cJSON* meetings = json->child;
    if (!cJSON_IsArray(meetings)) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::ListMeetings : invalid json array"));
        return MapResult(666, kKindList);
    }
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, meetings)
    {
        const FlatHash hash = JSONToHash(element);
        s_TRoomInfo info;
        info.m_meetingCode = hash.value(QStringLiteral("code"));
        info.m_packageKey = hash.value(QStringLiteral("package_key"));
        // A meeting without a code is dropped. Those kept carry just the code and the package key;
        // the other fields of the room info are not filled.
        if (!info.m_meetingCode.isEmpty()) m_activeMeetings.append(info);
    }
    return MapResult(code, kKindList);
}

int C_TNoluBE::RoomInfo(const QString& roomId, s_TRoomInfo& info)
{
    if (!GetHttp()) return 666;
    FlatHash body;
    AddCredential(body);
    body.insert(QStringLiteral("id"), roomId);
    std::unique_ptr<s_THttpResult> answer;
    const int code =
        Execute(s_THttpRequest::kPost, QStringLiteral("rooms/get"), body, QByteArray(), kRoomsTimeoutMs, false,
                &answer);
    if (code != 0) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::RoomInfo() Invalid Room Info"));
        return MapResult(code, kKindRoomInfo);
    }
    const cJSON* json = AnswerTree(answer);
    // A success without a tree is an error here even in unplugged mode, because the caller expects
    // a filled info. On this and the earlier failures, info keeps what the caller had in it.
    if (!json) return MapResult(666, kKindRoomInfo);
    ParseRoomInfo(json, info);
    return MapResult(code, kKindRoomInfo);
}

int C_TNoluBE::GetRoomLogo(const QString& roomId, QByteArray& bytes)
{
    // Cleared before the first possible return, so a failed call cannot leave the picture of
    // another room in the caller's buffer.
    bytes.clear();
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("id"), roomId);
    return RequestRaw(QStringLiteral("rooms/getroomlogo"), body, bytes);
}

int C_TNoluBE::GetRoomPdfLogo(const QString& roomId, QByteArray& bytes)
{
    // As with the room logo, the buffer is emptied first; only the request path differs.
    bytes.clear();
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("id"), roomId);
    return RequestRaw(QStringLiteral("rooms/getroompdflogo"), body, bytes);
}

namespace {
// A failed join reports the name its own answer gave, none from an earlier join.
void ClearJoinOuts(QString& packageKeyOut, QString& roomName, qint32& roomKind, QString& sessionKey)
{
    packageKeyOut.clear();
    roomName.clear();
    roomKind = 0;
    sessionKey.clear();
}
}  // namespace

// Common end of the joins by id, code and link. It fills the out parameters, writes one log entry
// for success or failure and maps the code. The caller keeps ownership of the answer, and roomId
// may be null.
int C_TNoluBE::EndJoin(int code, const s_THttpResult* answer, const QString& logKey, const QString* roomId,
                       QString& packageKeyOut, QString& roomName, qint32& roomKind, QString& sessionKey)
{
    ClearJoinOuts(packageKeyOut, roomName, roomKind, sessionKey);
    if (code == 0) {
        // The check that follows reads m_sessionToken, not a return value. ParseJoinAnswer
        // therefore has to leave the member empty when the answer brings no token, or a token from
        // an earlier join would pass for success.
        ParseJoinAnswer(answer ? answer->GetJSON() : nullptr, packageKeyOut, roomName, roomKind, sessionKey);
        if (!m_sessionToken.isEmpty()) {
            // Only the join by room id knows the id beforehand. The joins by code and by link pass
            // null, and this line then leaves m_joinedRoomId as it is.
            if (roomId) m_joinedRoomId = *roomId;
            LogInfo(logKey, roomName, true);
            return MapResult(code, kKindJoin);
        }
        code = 422;  // an answer without a session token
    }
    // The log gets the code before mapping. The name is known only if an answer was parsed: a
    // refused request logs " err 403", while an answer for room "Blue" without a token logs "Blue
    // err 422".
    LogInfo(logKey + QStringLiteral("_FAILED"), roomName + QStringLiteral(" err ") + QString::number(code), true);
    return MapResult(code, kKindJoin);
}

C_TNoluBE::FlatHash C_TNoluBE::JoinBody(const QString& key, const QString& value, const QString& password)
{
    // Must run before the body is filled, because m_deviceUID is read below.
    EnsureDeviceUID();
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    // The one field that differs between the joins: "room_id", "code" or "link".
    body.insert(key, value);
    body.insert(QStringLiteral("protocol"), kProtocol);
    body.insert(QStringLiteral("device_uuid"), m_deviceUID);
    // An empty password is left out, so the server sees no password field and not an empty one.
    if (!password.isEmpty()) body.insert(QStringLiteral("password"), password);
    return body;
}

int C_TNoluBE::JoinRoom(const QString& roomId, const QString& password, const QString& packageKey,
                        QString& packageKeyOut, QString& roomName, qint32& roomKind, QString& sessionKey)
{
    // Returning here skips EndJoin, so the out parameters keep the caller's values and nothing is
    // logged. The joins by code and by link do the same.
    if (!GetHttp()) return 666;
    FlatHash body = JoinBody(QStringLiteral("room_id"), roomId, password);
    if (!packageKey.isEmpty()) body.insert(QStringLiteral("package_key"), packageKey);
    std::unique_ptr<s_THttpResult> answer;
    const int code =
        Execute(s_THttpRequest::kPost, QStringLiteral("rooms/join"), body, QByteArray(), kRoomsTimeoutMs, false,
                &answer);
    return EndJoin(code, answer.get(), QStringLiteral("ROOM/JOIN"), &roomId, packageKeyOut, roomName, roomKind,
                   sessionKey);
}

// For callers that need only the result: the four outputs are dropped, but the members set by a
// join, such as m_joinedRoomId, change as in the full version.
int C_TNoluBE::JoinRoom(const QString& roomId, const QString& password, const QString& packageKey)
{
    QString packageKeyOut;
    QString roomName;
    qint32 roomKind = 0;
    QString sessionKey;
    return JoinRoom(roomId, password, packageKey, packageKeyOut, roomName, roomKind, sessionKey);
}

int C_TNoluBE::JoinRoomByCode(const QString& code, const QString& password, QString& packageKeyOut,
                              QString& roomName, qint32& roomKind, QString& sessionKey)
{
    if (!GetHttp()) return 666;
    FlatHash body = JoinBody(QStringLiteral("code"), code, password);
    std::unique_ptr<s_THttpResult> answer;
    // Named result because code is already the join code typed for the room.
    const int result = Execute(s_THttpRequest::kPost, QStringLiteral("rooms/sessioncodejoin"), body, QByteArray(),
                               kRoomsTimeoutMs, false, &answer);
    return EndJoin(result, answer.get(), QStringLiteral("ROOM/JOIN_BY_CODE"), nullptr, packageKeyOut, roomName,
                   roomKind, sessionKey);
}

int C_TNoluBE::JoinRoomByLink(const QString& link, const QString& password, QString& packageKeyOut,
                              QString& roomName, qint32& roomKind, QString& sessionKey)
{
    if (!GetHttp()) return 666;
    FlatHash body = JoinBody(QStringLiteral("link"), link, password);
    std::unique_ptr<s_THttpResult> answer;
    const int result = Execute(s_THttpRequest::kPost, QStringLiteral("rooms/linkjoin"), body, QByteArray(),
                               kRoomsTimeoutMs, false, &answer);
    return EndJoin(result, answer.get(), QStringLiteral("ROOM/JOIN_BY_LINK"), nullptr, packageKeyOut, roomName,
                   roomKind, sessionKey);
}

int C_TNoluBE::GetMeetingInfo(const QString& meetingId)
{
    // A failed request leaves nothing of an earlier meeting behind.
    m_meetingPackageKey.clear();
    m_numberOfGuests = 0;
    if (RefusesPathSegment("GetMeetingInfo", meetingId)) return 666;
    if (!GetHttp()) return 666;
    std::unique_ptr<s_THttpResult> answer;
    const QString path = QStringLiteral("meetings/") + EncodeUrlText(meetingId) + QStringLiteral("/prepare");
    // NeedTree gets the same answer that Execute fills. Execute is an inner call, so it has
    // finished before NeedTree looks at the tree.
    const int code = NeedTree(
        Execute(s_THttpRequest::kGet, path, FlatHash(), TokenQuery(), kRoomsTimeoutMs, false, &answer), answer);
    if (code == 0 && AnswerTree(answer)) {
        const FlatHash hash = JSONToHash(AnswerTree(answer));
        bool guestsRead = false;
        // toInt reports through guestsRead whether the text was a number. An empty text also gives
        // 0, so the value alone could not tell "no guests" from "not sent".
        const qint32 guests = hash.value(QStringLiteral("_meeting_guests")).toInt(&guestsRead);
        const QString key = hash.value(QStringLiteral("_meeting_package_key"));
        // An answer without a package, or whose guests are no number, describes no meeting
        // the client can prepare.
        if (guestsRead && !key.isEmpty()) {
            // Both members are set together or not at all. A rejected answer does not change the
            // result code, so an empty m_meetingPackageKey is what shows the caller that there is
            // nothing to prepare.
            m_meetingPackageKey = key;
            m_numberOfGuests = guests;
        } else {
            TLOG_WARNING(QStringLiteral("C_TNoluBE::GetMeetingInfo() > no package key or guests not a number"));
        }
    }
    return MapResult(code, kKindMeetingInfo);
}

int C_TNoluBE::CreateMeeting(const QString& meetingCode, const QString& packageKey, const QDateTime& start,
                             quint32 duration, const QString& text, const QString& confirmation)
{
    // The two local refusals, 104 for texts that differ and 201 for a code that is too long,
    // return directly without going through MapResult. This one comes first, so it is reported
    // even when no request could be made.
    if (text != confirmation) return 104;
    if (!GetHttp()) return 666;
    if (meetingCode.size() > kMaxMeetingCodeLength) return 201;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("meeting"), QStringLiteral("{}"));
    body.insert(QStringLiteral("_meeting_package_key"), packageKey);
    // The code is optional and left out when empty. What is stored afterwards is the code in the
    // answer, not this argument.
    if (!meetingCode.isEmpty()) body.insert(QStringLiteral("_meeting_code"), meetingCode);
    // The start goes out in local time with dots in the date, while the link dates use UTC with
    // hyphens. The two formats must not be swapped.
    body.insert(QStringLiteral("_meeting_start_on"),
                start.toLocalTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")));
    body.insert(QStringLiteral("_meeting_duration"), QString::number(duration));
    body.insert(QStringLiteral("_meeting_is_private"), QStringLiteral("true"));
    std::unique_ptr<s_THttpResult> answer;
    int code =
        Execute(s_THttpRequest::kPost, QStringLiteral("meetings"), body, QByteArray(), kRoomsTimeoutMs, false, &answer);
    code = NeedTree(code, answer);
    if (code != 0) {
        // Every failure is logged, including the 666 that returns unmapped on the next line.
        LogInfo(QStringLiteral("CREATE_MEETING_FAILED"), packageKey, true);
        if (code == 666) return 666;  // no answer to read is no refusal
    } else if (AnswerTree(answer)) {
        const FlatHash hash = JSONToHash(AnswerTree(answer));
        const QString created = hash.value(QStringLiteral("_meeting_code"));
        m_joinedRoomId = created;
        // The first contact meeting is kept: once m_contactRoom is set, later ones do not replace
        // it.
        if (m_contactRoom.isEmpty() && packageKey == QLatin1String("CONTACT")) m_contactRoom = created;
        s_TRoomInfo meeting;
        // The name field holds the meeting's id here, so code that shows m_createdMeetings must
        // not expect a title in it.
        meeting.m_name = hash.value(QStringLiteral("_meeting_id"));
        meeting.m_meetingCode = created;
        meeting.m_packageKey = packageKey;
        m_createdMeetings.append(meeting);
        LogInfo(QStringLiteral("CREATE_MEETING_PACKAGE"), packageKey, true);
    }
    return MapResult(code, kKindMeeting);
}

int C_TNoluBE::CreateRoomLink(const QString& roomId, const QString& comment, const QDateTime& begin, bool beginNow,
                              const QDateTime& end, QString& link)
{
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("room_id"), roomId);
    body.insert(QStringLiteral("comment"), comment);
    // With beginNow set, the literal "NOW" is sent and begin is ignored, so the caller may pass
    // any date.
    body.insert(QStringLiteral("begin"), beginNow ? QStringLiteral("NOW") : UtcText(begin));
    body.insert(QStringLiteral("end"), UtcText(end));
    std::unique_ptr<s_THttpResult> answer;
    const int code = NeedTree(Execute(s_THttpRequest::kPost, QStringLiteral("rooms/linkcreate"), body, QByteArray(),
                                      kRoomsTimeoutMs, false, &answer),
                              answer);
    // The link is written only on success, and a failed call leaves the caller's text alone. In
    // unplugged mode the tree passed on here can be null.
    if (code == 0) link = JSONToHash(AnswerTree(answer)).value(QStringLiteral("link"));
    return MapResult(code, kKindLink);
}

int C_TNoluBE::BanishUser()
{
    if (!GetHttp()) return 666;
    EnsureDeviceUID();
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("device_uuid"), m_deviceUID);
    // The room model's id: the room the client is in.
    const C_TMain* main = C_TMain::Get();
    const C_TRoom* room = main ? main->GetRoom() : nullptr;
    // Without a main object or a room the id goes out as "0". The number comes from the room model
    // and not from m_joinedRoomId, which can hold a meeting code.
    body.insert(QStringLiteral("room_id"), QString::number(room ? room->GetRoomId() : 0));
    // The code is returned as Execute gives it, without MapResult, so callers must not compare it
    // with the mapped results of the other methods.
    return Execute(s_THttpRequest::kPost, QStringLiteral("users/banish"), body, QByteArray(), kRoomsTimeoutMs, false);
}
