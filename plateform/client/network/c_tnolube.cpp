/*
 * Sends requests to the back end and turns its replies into result codes and stored state. A
 * request passes through Execute, which takes the current HTTP object, and its status then goes to
 * MapResult, which may also log out, sign in again or set maintenance mode. HTTP objects are
 * shared under one lock and are retired rather than deleted while a call runs inside them. The
 * event log adds a daily budget on top of that path. The readers flatten JSON answers into a
 * string hash and fill room, session and configuration records from it, applying the port rules
 * and redirections on the way.
 */
#include "c_tnolube.h"

#include "c_thttp.h"
#include "c_tloginmanager.h"
#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tclock.h"
#include "c_tcalltrace.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tguiresultcodes.h"
#include "tjsonutils.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <cjson/cJSON.h>

#include <mutex>

namespace {
constexpr int kMaxRetiredHttp = 10;
// 24 hours: 24 * 60 * 60 * 1000 ms.
constexpr quint64 kLogWindowMs = 86400000;
constexpr int kLogBudget = 100;
constexpr int kLogTimeoutMs = 10000;
constexpr int kLogValueLength = 255;

// The join requests' refusal statuses (the back end's HTTP statuses) and their results.
struct S_TJoinRefusal
{
    int m_status;
    int m_result;
};
// MapResult searches this table after its general checks, so a row for 401, 402, 403, 502 or 503
// would have no effect. A status without a row becomes NOT_OPEN_3.
constexpr S_TJoinRefusal kJoinRefusals[] = {
    {404, TJoinResult::NOT_OPEN},       {405, TJoinResult::WRONG_PASSWORD},  {406, TJoinResult::BANNED},
    {407, TJoinResult::ROOM_FULL},      {410, TJoinResult::NOT_OPEN_2},      {504, TJoinResult::NO_SERVER},
    {505, TJoinResult::VERSION_DIFFERS}, {506, TJoinResult::VERSION_DIFFERS_2},
};

// The callers' threads: only the GUI thread may use the HTTP objects and the log counters.
bool OnGuiThread()
{
    // Without an application object there is no event loop to queue to, so the caller counts as
    // the GUI thread and LogInfo takes its direct path.
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
}  // namespace

C_TNoluBE* C_TNoluBE::Create()
{
    return C_TSingleton<C_TNoluBE>::Create();
}

C_TNoluBE* C_TNoluBE::Get()
{
    return C_TSingleton<C_TNoluBE>::Get();
}

void C_TNoluBE::Destroy()
{
    C_TSingleton<C_TNoluBE>::Destroy();
}

C_TNoluBE::~C_TNoluBE()
{
    TTRACE(QStringLiteral("C_TNoluBE::~C_TNoluBE"));
    C_TMutexLocker lock(&m_httpMutex);
    DeleteHttpObjects();
}

void C_TNoluBE::DeleteHttpObjects()
{
    // The current object joins the retired ones so that one loop disposes of both. Clearing the
    // list afterwards matters because this can run twice, from the exit routine and then from the
    // destructor: the second run finds nothing left to delete.
    if (m_currentHttp) m_retiredHttp.append(m_currentHttp);
    m_currentHttp = nullptr;
    for (C_THttp* http : qAsConst(m_retiredHttp)) {
        // One with a call inside is still on the stack of that call.
        if (http->GetRunningCalls() == 0)
            delete http;
        else
            http->deleteLater();
    }
    m_retiredHttp.clear();
}

void C_TNoluBE::ReleaseHttpAtExit()
{
    // The routine is registered for the whole process, so the client may already be destroyed when
    // it runs. The stop flag is set under the same lock as the deletion, which keeps GetHttp from
    // making a new object afterwards.
    C_TNoluBE* backEnd = Get();
    if (!backEnd) return;
    C_TMutexLocker lock(&backEnd->m_httpMutex);
    backEnd->m_stopping = true;
    backEnd->DeleteHttpObjects();
}

void C_TNoluBE::ClearSession()
{
    m_sessionToken.clear();
    m_joinedRoomId.clear();
    m_meetingPackageKey.clear();
    m_numberOfGuests = 0;
    // The fresh descriptor also empties the channels' port lists. ParsePortList appends to them,
    // so a join answer read without this reset in between would add its ports to those of the
    // previous session.
    m_sessionInfo = s_TSessionInfo();
}

void C_TNoluBE::SetUserKey(const QString& key)
{
    m_userKey = key;
    // "1F" gives 31. A key of more than 64 bits, such as 17 significant hexadecimal digits, does
    // not fit and gives 0 as well.
    m_userKeyValue = key.toULongLong(nullptr, 16);  // not hexadecimal: 0
}

// ---- transport -----------------------------------------------------------------------------

void C_TNoluBE::Stop()
{
    TTRACE(QStringLiteral("C_TNoluBE::Stop"));
    C_TMutexLocker lock(&m_httpMutex);
    m_stopping = true;
    if (!m_currentHttp) return;
    // Cancelled but not deleted: a request may still be waiting inside this object further up the
    // stack, and it has to return through it.
    m_currentHttp->Cancel();
    m_retiredHttp.append(m_currentHttp);
    m_currentHttp = nullptr;
}

bool C_TNoluBE::IsStopping() const
{
    C_TMutexLocker lock(&m_httpMutex);
    return m_stopping;
}

C_THttp* C_TNoluBE::GetHttp()
{
    C_TMutexLocker lock(&m_httpMutex);
    if (m_stopping) return nullptr;
    if (!m_currentHttp) {
        static std::once_flag atExit;
        // Registered once per process, however many HTTP objects follow. The routine looks the
        // client up when it runs, so it also serves a client created later.
        std::call_once(atExit, [] { qAddPostRoutine(ReleaseHttpAtExit); });
        m_currentHttp = new C_THttp();
    }
    return m_currentHttp;
}

void C_TNoluBE::RetireHttp()
{
    C_TMutexLocker lock(&m_httpMutex);
    if (!m_currentHttp) return;
    m_currentHttp->Cancel();
    m_retiredHttp.append(m_currentHttp);
    m_currentHttp = nullptr;
    // Oldest first, and only objects no call runs inside: the others stay until theirs end.
    for (int i = 0; m_retiredHttp.size() > kMaxRetiredHttp && i < m_retiredHttp.size();) {
        // Taking an object out moves the next one to index i, so i advances only past busy ones.
        // With 12 retired and the first busy, i goes to 1, two objects are removed there and the
        // loop ends at 10. If too many are busy, the list stays above the limit until a later
        // call.
        if (m_retiredHttp.at(i)->GetRunningCalls() == 0)
            m_retiredHttp.takeAt(i)->deleteLater();
        else
            ++i;
    }
}

int C_TNoluBE::GetRetiredHttpCount() const
{
    C_TMutexLocker lock(&m_httpMutex);
    return m_retiredHttp.size();
}

QString C_TNoluBE::ProductName()
{
    return QStringLiteral("Qellan");
}

QString C_TNoluBE::EncodeUrlText(const QString& text)
{
    // The text is encoded as UTF-8 first, so a space becomes "%20" and "/" becomes "%2F", which
    // keeps the text one segment. The result is pure ASCII, so the Latin-1 conversion loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool C_TNoluBE::RefusesPathSegment(const char* operation, const QString& text)
{
    // The test needs the raw text. Dots are unreserved and pass EncodeUrlText unchanged, so
    // encoding first would not help. Only these two exact texts are refused; "..." or "a..b" goes
    // through.
    if (text != QLatin1String(".") && text != QLatin1String("..")) return false;
    TLOG_ERROR(QStringLiteral("C_TNoluBE::") + QLatin1String(operation) + QStringLiteral("() > refused path segment \"")
               + text + QLatin1Char('"'));
    return true;
}

void C_TNoluBE::AddCredential(FlatHash& body) const
{
    // The authentication token wins when both are set. When neither is, "device_token" is still
    // inserted, with an empty value.
    if (!m_authToken.isEmpty())
        body.insert(QStringLiteral("auth_token"), m_authToken);
    else
        body.insert(QStringLiteral("device_token"), m_deviceToken);
}

QByteArray C_TNoluBE::TokenQuery() const
{
    // The question mark is part of the result, so it can follow a path directly and must not be
    // given a second one.
    return "?auth_token=" + EncodeUrlText(m_authToken).toLatin1();
}

int C_TNoluBE::Execute(int method, const QString& path, const FlatHash& body, const QByteArray& query,
                       int timeoutMs, bool async, std::unique_ptr<s_THttpResult>* answer, bool raw,
                       bool uploadProgress, bool downloadProgress)
{
    // Returning here leaves the caller's answer untouched, so callers pass an empty pointer and
    // test it before reading.
    C_THttp* http = GetHttp();
    if (!http) return 666;
    std::unique_ptr<s_THttpRequest> request;
    // A GET ignores the body and any other method ignores the query, so a caller that fills the
    // wrong one gets no error, just a request without it.
    if (method == s_THttpRequest::kGet)
        request = std::make_unique<s_THttpRequest>(path, query);
    else
        request = std::make_unique<s_THttpRequest>(method, path, body.isEmpty() ? nullptr : HashToJSON(body, QString()));
    std::unique_ptr<s_THttpResult> result(http->ExecRequest(*request, async, timeoutMs, raw, uploadProgress, downloadProgress));
    // The code has to be read before the move below empties the result. A missing result gives
    // 666, the same as a missing HTTP object, so callers cannot tell the two apart by the code.
    const int code = result ? result->GetCode() : 666;
    if (answer) *answer = std::move(result);
    return code;
}

int C_TNoluBE::RequestRaw(const QString& path, const FlatHash& body, QByteArray& bytes)
{
    // Emptied before sending, so that after a failure the caller does not find bytes of an earlier
    // request in its buffer.
    bytes.clear();
    std::unique_ptr<s_THttpResult> answer;
    const int code = Execute(s_THttpRequest::kPost, path, body, QByteArray(), 35000, false, &answer, true);
    if (code != 0) return code;
    if (answer) bytes = answer->GetBytes();
    return bytes.isEmpty() ? 404 : 0;
}

int C_TNoluBE::MapResult(int status, int kind)
{
    C_TMain* main = C_TMain::Get();
    // First of all checks: without a network the status means nothing, and none of the side
    // effects below may happen.
    if (main && main->IsUnpluggedMode()) return 0;
    // A refused sign-in must be caught before the general 401 case, which would log the user out
    // instead of reporting wrong credentials as 100.
    if (kind == kKindLogin && status == 401) return 100;
    if (status == 0 || status == 200 || status == 201) return 0;
    if (status == 403) return 403;
    if (status == 502 || status == 503) {
        // Both statuses come back as 503, so 502 is not seen by callers. The mode is switched on
        // here; a later good status does not switch it off in this method.
        if (main) main->SetMaintenanceMode(true);
        return 503;
    }
    if (status == 401) {
        if (C_TLoginManager* login = C_TLoginManager::GetInstance()) login->Logout();
        return 106;
    }
    // The token is renewed but the failed request is not sent again here: 6 tells the caller that
    // a new sign-in succeeded, 100 that it did not. Sign-in requests are excluded because renewing
    // the token is itself a sign-in; for them 402 falls through to 100 below.
    if (status == 402 && kind != kKindLogin) return ReLogin() == 0 ? 6 : 100;

    switch (kind) {
    case kKindLogin:
    case kKindConfirmation:
    case kKindReserved26: return 100;
    case kKindCreateAccount: return 105;
    case kKindAccount:
    case kKindReserved6:
    case kKindReserved8:
    case kKindReserved17:
    case kKindReserved21:
    case kKindReserved22:
    case kKindLog:
    case kKindReserved24: return 666;
    case kKindMeeting: return 200;
    // The success statuses were answered above, so 204 is the one remaining status that counts as
    // success for raw requests. Everything else reads as not found.
    case kKindRaw: return status == 204 ? 0 : 404;
    case kKindMeetingInfo:
    case kKindRoomInfo:
    case kKindReserved15:
    case kKindReserved16: return status == 404 ? 202 : 666;
    case kKindLink: return status == 422 ? 108 : status;
    case kKindJoin:
    case kKindReserved14:
        for (const S_TJoinRefusal& refusal : kJoinRefusals)
            if (refusal.m_status == status) return refusal.m_result;
        return TJoinResult::NOT_OPEN_3;
    default: return status;  // kKindStatus, kKindList, kKindUpload, and numbers that are no kind
    }
}

// ---- device identity and the event log ----------------------------------------------------

void C_TNoluBE::EnsureDeviceUID()
{
    C_TMain* main = C_TMain::Get();
    // The configuration is consulted only while the member is empty. Once an identity is held, it
    // stays for the life of this object, even if the stored value changes.
    if (m_deviceUID.isEmpty() && main) m_deviceUID = main->GetConfString(QStringLiteral("DeviceUID"));
    if (!m_deviceUID.isEmpty()) return;
    m_deviceUID = CreateUUID();
    // Saved at once: the back end tells devices apart by it, and a run that ends before the
    // next save would make the following one a new device. A controller not set up yet has
    // no file to save to.
    if (main)
        main->SetConfString(QStringLiteral("DeviceUID"), m_deviceUID, !main->GetClientConf().GetPath().isEmpty());
}

int C_TNoluBE::LogInfo(const QString& key, const QString& value, bool async)
{
    TTRACE(QStringLiteral("C_TNoluBE::LogInfo(") + key + QLatin1Char(',') + value.left(kLogValueLength) +
           QLatin1Char(',') + (async ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char(')'));
    int result = 0;
    if (OnGuiThread()) {
        result = SendLogEntry(key, value, async);
    } else {
        // An engine thread reporting: the entry goes out from the GUI thread, which owns the
        // HTTP objects and the budget.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [key, value, async] {
                // The entry runs later, so it holds copies of the texts and looks the client up
                // again, since the client may have been destroyed in the meantime. The result is
                // lost, which is why LogInfo gives 0 on this path.
                if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->SendLogEntry(key, value, async);
            },
            Qt::QueuedConnection);
    }
    return result;
}

QStringList C_TNoluBE::StringMembers(const cJSON* array)
{
    QStringList texts;
    // cJSON's type checks accept a null pointer, so a key absent from the answer can be passed in
    // directly and gives an empty list.
    if (!cJSON_IsArray(array)) return texts;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, array)
    {
        if (cJSON_IsString(element) && element->valuestring) texts << QString::fromUtf8(element->valuestring);
    }
    return texts;
}

int C_TNoluBE::SendLogEntry(const QString& key, const QString& value, bool async)
{
    // Entries sent without waiting need log_info in both the user and the room record. Entries
    // sent with waiting skip this test and are limited by the budget alone.
    if (async && (!m_userConf.m_logInfo || !m_roomConf.m_logInfo)) return 0;

    const qint64 now = C_TClock::MonotonicMs();
    if (m_logOrigin < 0) m_logOrigin = now;
    const quint64 sinceOrigin = quint64(now - m_logOrigin);
    // The unsigned difference is meant to wrap. The start value is the largest quint64, so the
    // first entry computes 0 - (2^64 - 1) = 1 and opens no new window. At 86400000 ms after it the
    // difference is 86400001, and the count starts again.
    if (sinceOrigin - m_logWindowStart > kLogWindowMs) {
        m_logWindowStart = sinceOrigin;
        m_logCount = 0;
    }
    if (m_logCount == kLogBudget - 1 && !m_logLimitReached) {
        // The flag must be set before the nested call, which would otherwise enter this branch
        // again without end. At count 99 the notice takes the hundredth place, and the entry that
        // triggered it is then number 101 and is dropped. If log_info is off, the notice returns
        // uncounted and the entry itself goes out as the hundredth.
        m_logLimitReached = true;
        SendLogEntry(QStringLiteral("LOG_LIMIT"), QStringLiteral("reached, stop logging"), true);
    }
    if (m_logCount == 0 && m_logLimitReached) {
        // Reached after a new window or ResetLogCount, once the limit had been hit. Here too the
        // flag changes before the nested call to stop the recursion. The notice becomes entry 1
        // and the caller's entry becomes entry 2.
        m_logLimitReached = false;
        SendLogEntry(QStringLiteral("LOG_LIMIT"), QStringLiteral("reset, start logging"), true);
    }
    // Dropped entries are counted too, so the count moves on past the budget and neither notice is
    // repeated until it returns to 0.
    if (++m_logCount > kLogBudget) return 0;

    EnsureDeviceUID();
    // Made with the first entry that is sent and kept from then on, so all entries of this client
    // carry the same id.
    if (m_logId.isEmpty()) m_logId = CreateUUID();
    TLOG1(QStringLiteral("C_TNoluBE::LogInfo() > DEVICE_ID : ") + m_deviceUID + QStringLiteral(" > ") + key +
          QStringLiteral(" = ") + value);

    C_TMain* main = C_TMain::Get();
    FlatHash body;
    body.insert(QStringLiteral("did"), m_deviceUID);
    body.insert(QStringLiteral("uid"), main ? main->GetConfString(QStringLiteral("uid")) : QString());
    body.insert(QStringLiteral("log"), QStringLiteral("{}"));
    body.insert(QStringLiteral("_log_log_id"), m_logId);
    body.insert(QStringLiteral("_log_key"), key);
    body.insert(QStringLiteral("_log_value"), value.left(kLogValueLength));
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("logs"), body, QByteArray(), kLogTimeoutMs, async);
    // The general cases of MapResult apply to log entries as well: a 401 here logs the user out
    // and a 402 renews the token.
    return MapResult(code, kKindLog);
}

// ---- Readers of the back end's answers ----

namespace {
using FlatHash = QHash<QString, QString>;

// Unreadable or missing numbers read as 0.
qint32 ReadInt(const FlatHash& hash, const QString& key)
{
    return hash.value(key).toInt();
}

bool ReadFlag(const FlatHash& hash, const QString& key)
{
    // Only the exact text "1" is true, so "2" reads as false. The configuration flags in
    // ApplyBEConf differ: there any non-zero number is true.
    return hash.value(key) == QLatin1String("1");
}

struct S_IntField
{
    const char* key;
    // A pointer to member lets one loop in ApplyBEConf write every number. A new setting needs its
    // field in s_TBEConf and one row in the table below.
    qint32 s_TBEConf::*field;
};

struct S_FlagField
{
    const char* key;
    bool s_TBEConf::*field;
};

const S_IntField kConfInts[] = {
    {"image_quality", &s_TBEConf::m_imageQuality},
    {"screen_sharing_quality", &s_TBEConf::m_screenSharingQuality},
    {"webcam_width", &s_TBEConf::m_webcamWidth},
    {"webcam_height", &s_TBEConf::m_webcamHeight},
    {"audio_min_bitrate", &s_TBEConf::m_audioMinBitrate},
    {"audio_max_bitrate", &s_TBEConf::m_audioMaxBitrate},
    {"audio_bitrate", &s_TBEConf::m_audioBitrate},
    {"webcam_min_bitrate", &s_TBEConf::m_webcamMinBitrate},
    {"webcam_max_bitrate", &s_TBEConf::m_webcamMaxBitrate},
    {"video_hd_min_bitrate", &s_TBEConf::m_videoHDMinBitrate},
    {"video_hd_max_bitrate", &s_TBEConf::m_videoHDMaxBitrate},
    {"video_hd_bitrate", &s_TBEConf::m_videoHDBitrate},
    {"webcam_bitrate", &s_TBEConf::m_webcamBitrate},
    {"webcam_fps", &s_TBEConf::m_webcamFps},
    {"webcam_rtt_stop", &s_TBEConf::m_webcamRttStop},
    {"webcam_rtt_restart", &s_TBEConf::m_webcamRttRestart},
    {"udp_max_loss_up", &s_TBEConf::m_udpMaxLossUp},
    {"tcp_rtt_start_drop", &s_TBEConf::m_tcpRttStartDrop},
    {"tcp_rtt_stop", &s_TBEConf::m_tcpRttStop},
    {"tcp_stop_duration_ms", &s_TBEConf::m_tcpStopDurationMs},
    {"tcp_reset_period_ms", &s_TBEConf::m_tcpResetPeriodMs},
    {"max_video_widget", &s_TBEConf::m_maxVideoWidget},
    {"home_refresh_change_1", &s_TBEConf::m_homeRefreshChange1},
    {"home_refresh_change_2", &s_TBEConf::m_homeRefreshChange2},
    {"home_refresh_delay_1", &s_TBEConf::m_homeRefreshDelay1},
    {"home_refresh_delay_2", &s_TBEConf::m_homeRefreshDelay2},
    {"home_refresh_delay_3", &s_TBEConf::m_homeRefreshDelay3},
    {"rtt_file_very_good", &s_TBEConf::m_rttFileVeryGood},
    {"rtt_file_low", &s_TBEConf::m_rttFileLow},
    {"rtt_file_max", &s_TBEConf::m_rttFileMax},
    {"file_min_bitrate", &s_TBEConf::m_fileMinBitrate},
    {"file_max_bitrate", &s_TBEConf::m_fileMaxBitrate},
};

const S_FlagField kConfFlags[] = {
    {"flip_webcam_dedock_180", &s_TBEConf::m_flipWebcamDedock180},
    {"log_info", &s_TBEConf::m_logInfo},
    {"disable_webcams", &s_TBEConf::m_disableWebcams},
    {"disable_vad", &s_TBEConf::m_disableVad},
};
}  // namespace

void C_TNoluBE::ParseRoomInfo(const cJSON* room, s_TRoomInfo& info)
{
    const FlatHash hash = JSONToHash(room);
    info.m_roomId = hash.value(QStringLiteral("id"));
    info.m_name = hash.value(QStringLiteral("name"));
    info.m_kind = ReadInt(hash, QStringLiteral("kind"));
    info.m_passwordRequired = ReadFlag(hash, QStringLiteral("password"));
    info.m_description = hash.value(QStringLiteral("description"));
    info.m_description2 = hash.value(QStringLiteral("description2"));
    info.m_description3 = hash.value(QStringLiteral("description3"));
    info.m_email = hash.value(QStringLiteral("email"));
    info.m_phone = hash.value(QStringLiteral("phone"));
    info.m_logoSha = hash.value(QStringLiteral("logo_sha"));
    info.m_pdfLogoSha = hash.value(QStringLiteral("pdf_logo_sha"));
    info.m_posX = hash.value(QStringLiteral("posx"));
    info.m_posY = hash.value(QStringLiteral("posy"));
    info.m_posZ = hash.value(QStringLiteral("posz"));
    info.m_city = hash.value(QStringLiteral("city"));
    info.m_country = hash.value(QStringLiteral("country"));
    info.m_language = hash.value(QStringLiteral("language"));
    info.m_meetingCode = hash.value(QStringLiteral("meeting_code"));
    info.m_packageKey = hash.value(QStringLiteral("package_key"));
    info.m_active = ReadFlag(hash, QStringLiteral("active"));
    info.m_sessionKey = hash.value(QStringLiteral("_session_key"));
    info.m_sessionPackageKey = hash.value(QStringLiteral("_session_package_key"));
    // A session that names no package of its own uses the room's, so this must follow the reading
    // of both keys.
    if (info.m_sessionPackageKey.isEmpty()) info.m_sessionPackageKey = info.m_packageKey;
    info.m_roomUserCount = ReadInt(hash, QStringLiteral("room_user_count"));
    info.m_rightOpener = ReadFlag(hash, QStringLiteral("_user_rights_opener"));
    info.m_rightEnterer = ReadFlag(hash, QStringLiteral("_user_rights_enterer"));
    info.m_rightRoomOwner = ReadFlag(hash, QStringLiteral("_user_rights_room_owner"));
    info.m_rightAdmin = ReadFlag(hash, QStringLiteral("_user_rights_admin"));
    info.m_rightCreateLink = ReadFlag(hash, QStringLiteral("_user_rights_create_link"));
    info.m_rightAnimator = ReadFlag(hash, QStringLiteral("_user_rights_animator"));

    info.m_users.clear();
    // The flat hash shows an array as "[]" and its elements under numbered keys counted from 1.
    // The first user is "{}" under "_room_user_list#1_", and its nickname lies under
    // "_room_user_list#1_nickname".
    if (hash.value(QStringLiteral("room_user_list")) == QLatin1String("[]")) {
        C_TMirelCache* cache = C_TMirelCache::GetInstance();
        for (int n = 1;; ++n) {
            const QString prefix = QStringLiteral("_room_user_list#%1_").arg(n);
            // The first number that holds no object ends the list. If the third element were a
            // plain string, users 1 and 2 would be kept and a fourth one not read.
            if (hash.value(prefix) != QLatin1String("{}")) break;
            s_TRoomUser user;
            user.m_userKey = hash.value(prefix + QLatin1String("user_key"));
            user.m_nickname = hash.value(prefix + QLatin1String("nickname"));
            user.m_avatarSha = hash.value(prefix + QLatin1String("avatar_sha"));
            user.m_webcamSha = hash.value(prefix + QLatin1String("webcam_sha"));
            // A key that is not hexadecimal reads as 0.
            const quint64 userId = user.m_userKey.toULongLong(nullptr, 16);
            // Done before the cache is asked for the picture file, so that the record names a
            // picture fetched just now. This can mean up to two requests per user while the room
            // is being read.
            RefreshUserPictures(userId, info.m_roomId, user.m_avatarSha, user.m_webcamSha);
            if (cache) user.m_pictureFile = cache->GetUserFile(userId);
            info.m_users.append(user);
        }
    }

    // Read from the JSON tree itself, not from the flat hash, because only the string elements are
    // wanted, in their order.
    info.m_catalogs = cJSON_IsObject(room) ? StringMembers(cJSON_GetObjectItemCaseSensitive(room, "catalog"))
                                           : QStringList();
}

void C_TNoluBE::RefreshUserPictures(quint64 userId, const QString& roomId, const QString& avatarSha,
                                    const QString& webcamSha)
{
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    if (!cache) return;
    const C_TMain* main = C_TMain::Get();
    QByteArray bytes;
    // The stores keep only bytes that decode as an image.
    if (main && main->IsInTable() && !webcamSha.isEmpty() && cache->GetWebcamVersion(userId) != webcamSha) {
        // The new stamp reaches the cache only together with fetched bytes. After a failed request
        // the old stamp stays, still differs from the sha, and the next room answer tries again.
        if (GetUserWebcamPicture(userId, bytes) == 0) cache->StoreWebcam(userId, bytes, webcamSha);
    }
    if (!avatarSha.isEmpty() && cache->GetUserVersion(userId) != avatarSha) {
        if (GetUserAvatar(userId, roomId, bytes) == 0) cache->StoreUser(userId, bytes, avatarSha);
    }
}

void C_TNoluBE::ParseJoinAnswer(const cJSON* answer, QString& packageKey, QString& roomName, qint32& roomKind,
                                QString& sessionKey)
{
    const FlatHash hash = JSONToHash(answer);
    // A key missing from the answer overwrites the old value with an empty text or 0, so nothing
    // of an earlier join survives in these fields.
    m_sessionToken = hash.value(QStringLiteral("token"));
    m_sessionKey = hash.value(QStringLiteral("_session_key"));
    m_sessionCode = hash.value(QStringLiteral("_session_code"));
    m_numberOfGuests = ReadInt(hash, QStringLiteral("_session_guests"));
    m_sessionInfo.m_ownerId = hash.value(QStringLiteral("_session_owner_id"));
    packageKey = hash.value(QStringLiteral("_session_package_key"));
    roomName = hash.value(QStringLiteral("_room_name"));
    roomKind = ReadInt(hash, QStringLiteral("_room_kind"));
    sessionKey = m_sessionKey;

    struct S_Channel
    {
        const char* prefix;
        QString s_TSessionInfo::*host;
        QList<quint16> s_TSessionInfo::*ports;
    };
    // Each prefix is completed by ReadChannelAddress, so "_audio_" leads to "_audio_ip_address"
    // and "_audio_port". A new channel needs a row here and its two fields in the descriptor.
    static const S_Channel kChannels[] = {
        {"_logical_", &s_TSessionInfo::m_logicalHost, &s_TSessionInfo::m_logicalPorts},
        {"_audio_", &s_TSessionInfo::m_audioHost, &s_TSessionInfo::m_audioPorts},
        {"_video_", &s_TSessionInfo::m_videoHost, &s_TSessionInfo::m_videoPorts},
        {"_application_", &s_TSessionInfo::m_applicationHost, &s_TSessionInfo::m_applicationPorts},
        {"_file_", &s_TSessionInfo::m_fileHost, &s_TSessionInfo::m_filePorts},
        {"_contact_", &s_TSessionInfo::m_contactHost, &s_TSessionInfo::m_contactPorts},
    };
    for (const S_Channel& channel : kChannels) {
        QString host;
        QString ports;
        ReadChannelAddress(hash, QLatin1String(channel.prefix), host, ports);
        // The member access binds tighter than the pointer-to-member operator, so this selects the
        // descriptor field that channel.host points to. The host is replaced, while the ports
        // below are appended.
        m_sessionInfo.*channel.host = host;
        ParsePortList(ports, m_sessionInfo.*channel.ports);
    }

    const auto conf = hash.constFind(QStringLiteral("_room_r_conf"));
    if (conf != hash.constEnd()) ApplyBEConf(conf.value(), true);

    m_sessionCryptKey = hash.value(QStringLiteral("cryptkey"));
}

void C_TNoluBE::ReadChannelAddress(const QHash<QString, QString>& hash, const QString& prefix, QString& host,
                                   QString& ports) const
{
    host = hash.value(prefix + QLatin1String("ip_address"));
    ports = hash.value(prefix + QLatin1String("port"));
    // The lookup key is the host and the whole port text, so "media:80@443" needs an entry for
    // exactly that text; one for "media:80" does not match. A replacement that does not split into
    // exactly two parts, such as one with a colon inside the host, is ignored and the original
    // address stays.
    const auto redirection = m_redirections.constFind(host + QLatin1Char(':') + ports);
    if (redirection == m_redirections.constEnd()) return;
    const QStringList parts = redirection.value().split(QLatin1Char(':'));
    if (parts.size() != 2) return;
    host = parts.at(0);
    ports = parts.at(1);
}

void C_TNoluBE::ParsePortList(const QString& portText, QList<quint16>& target)
{
    QList<quint16> kept;
    for (const QString& part : portText.split(QLatin1Char('@'))) {
        const qint64 value = part.toLongLong();  // unreadable: 0
        // Numbers outside the range wrap to 16 bits: 65616 gives 80 and -1 gives 65535. The second
        // addition and remainder are there because the remainder of a negative number is negative
        // in C++. Unreadable parts and 65536 give 0 and are dropped below.
        const quint16 port = static_cast<quint16>(((value % 65536) + 65536) % 65536);
        if (port != 0) kept.append(port);
    }
    // Recorded before the filter, so the advertised list also holds ports that the allowed list
    // then rules out.
    for (quint16 port : kept)
        if (!m_advertisedPorts.contains(port)) m_advertisedPorts.append(port);

    QList<quint16> allowed;
    for (quint16 port : kept)
        if (m_allowedPorts.contains(port)) allowed.append(port);
    // Allowed ports come first, then the forced port, then everything advertised. For "80@443"
    // with 443 allowed the result is 443. If only 8080 is allowed, a forced port of 5000 gives
    // 5000, and without a forced port both 80 and 443 are used. The forced port is also added when
    // the text held no usable port.
    if (!allowed.isEmpty())
        target.append(allowed);
    else if (m_forcedServerPort != 0)
        target.append(static_cast<quint16>(m_forcedServerPort));
    else
        target.append(kept);
}

void C_TNoluBE::ApplyBEConf(const QString& text, bool room)
{
    TLOG1(QStringLiteral("C_TNoluBE::ApplyBEConf() > Conf ") +
          (room ? QStringLiteral("room > ") : QStringLiteral("user > ")) + text);
    cJSON* tree = cJSON_Parse(text.toUtf8().constData());
    // Text that cannot be parsed changes neither record; the room record is not even restarted
    // from the user's.
    if (!tree) return;
    const FlatHash hash = JSONToHash(tree);
    cJSON_Delete(tree);

    // The room record starts as a copy of the user's, so keys the room does not mention take the
    // user's values and settings of an earlier room disappear. A user record that changes later
    // does not reach it until the next room text.
    if (room) m_roomConf = m_userConf;
    s_TBEConf& target = room ? m_roomConf : m_userConf;
    const auto format = hash.constFind(QStringLiteral("document_format"));
    if (format != hash.constEnd()) target.m_documentFormat = format.value();
    for (const S_IntField& entry : kConfInts) {
        const auto found = hash.constFind(QLatin1String(entry.key));
        // A missing key keeps the current value, but a key that is present with unreadable text
        // sets the field to 0.
        if (found != hash.constEnd()) target.*entry.field = found.value().toInt();
    }
    for (const S_FlagField& entry : kConfFlags) {
        const auto found = hash.constFind(QLatin1String(entry.key));
        if (found != hash.constEnd()) target.*entry.field = found.value().toInt() != 0;
    }
}

s_TBEConf C_TNoluBE::GetBEConf() const
{
    const C_TMain* main = C_TMain::Get();
    // The caller gets a copy and has to ask again to see a later change, including the switch
    // between the two records on entering or leaving a table.
    return (main && main->IsInTable()) ? m_roomConf : m_userConf;
}
