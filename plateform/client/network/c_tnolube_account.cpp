/*
 * Sends the account, picture, contact and friendship requests of the back-end client and copies
 * what the answers hold into the object and the stored configuration. A typical method checks its
 * arguments, gives up with 666 when GetHttp() yields no client, builds a flat text hash as the
 * body, runs it, and turns the code into a result. Login() and CreateAccount() fill m_authToken,
 * which most later requests send, so one of them has to succeed first. They also keep the address
 * and password that ReLogin() needs to renew the token. In unplugged mode a request can succeed
 * without an answer, so methods test for that before reading JSON.
 */
#include "c_tnolube.h"

#include "c_olkroomlist.h"
#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_thttp.h"
#include "c_tmain.h"
#include "tconfoptions.h"
#include "c_tcalltrace.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tjsonutils.h"
#include "tlog.h"
#include "tversion.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

#include <cjson/cJSON.h>

// Account and contact requests of the back-end client.

namespace {
using FlatHash = QHash<QString, QString>;

// 35 seconds, given to the requests that go through Execute() or ExecRequestThen(); the picture
// requests use RequestRaw() and do not pass it.
constexpr int kTimeoutMs = 35000;
constexpr const char* kJoinProtocolVersion = TVersion::kProtocol;
// The friendship requests share the meeting-information kind's table: 404 is "not found".
constexpr int kKindFriendship = C_TNoluBE::kKindMeetingInfo;

QString Entry(const char* method)
{
    return QStringLiteral("C_TNoluBE::") + QLatin1String(method);
}

// Builds the label of a trace entry: method "Login" with args "a@b" gives "C_TNoluBE::Login(a@b)".
QString Entry(const char* method, const QString& args)
{
    return Entry(method) + QLatin1Char('(') + args + QLatin1Char(')');
}

// May return null, so the callers test the pointer before using it.
C_TMain* Main()
{
    return C_TMain::Get();
}

// Without a main object the client counts as plugged in, and a success without JSON is then
// treated as an error by LacksJSON().
bool IsUnplugged()
{
    C_TMain* main = Main();
    return main && main->IsUnpluggedMode();
}

QString ConfString(const QString& key)
{
    C_TMain* main = Main();
    return main ? main->GetConfString(key) : QString();
}

// Without a main object the value is dropped silently; callers get no sign of it.
void StoreConf(const QString& key, const QString& value)
{
    if (C_TMain* main = Main()) main->SetConfString(key, value, true);
}

// Unreadable or missing numbers read as 0.
qint32 ReadAccountInt(const FlatHash& hash, const QString& key)
{
    return hash.value(key).toInt();
}

// The text goes through toInt(), so "1" and "-1" give true, while "0", a missing key and a word
// such as "true" give false.
bool ReadNonZero(const FlatHash& hash, const QString& key)
{
    return ReadAccountInt(hash, key) != 0;
}

// Lengths are counted in characters, not UTF-16 units.
int CharacterCount(const QString& text)
{
    // A character outside the basic plane, such as an emoji, counts as 1 here, where
    // QString::size() would count 2. A combining accent still counts on its own.
    return text.toUcs4().size();
}

// An empty phone is accepted, since the field is optional. Otherwise the whole text must be 9 to
// 30 characters long, punctuation and blanks included: "+33 1 23 45" has 11 and passes, "12345678"
// has 8 and is refused.
bool IsPhoneRefused(const QString& phone)
{
    // \z, unlike $, does not tolerate a trailing line feed. The hyphen stands last in the class so
    // that it is a plain character and not a range.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9. ()+,-]{9,30}\\z"));
    return !phone.isEmpty() && !pattern.match(phone).hasMatch();
}

// The user id as the picture requests name it: 16 lower-case hexadecimal digits.
QString UserIdText(quint64 userId)
{
    // The zero padding keeps the length fixed: 0x1a2b becomes "0000000000001a2b".
    return QStringLiteral("%1").arg(userId, 16, 16, QLatin1Char('0'));
}
}  // namespace

// ---- shared steps ----------------------------------------------------------------------------

bool C_TNoluBE::LacksJSON(int code, const s_THttpResult* answer)
{
    // Catches a request that reports success but brought no JSON tree. Failure codes give false so
    // that they keep their own meaning, and so does unplugged mode. Once this returns false with
    // code 0 outside unplugged mode, the answer and its tree are both non-null, and callers
    // dereference them on that basis.
    return code == 0 && !IsUnplugged() && !(answer && answer->GetJSON());
}

// Returns -1 for an account already confirmed, otherwise the days left until three days after the
// confirmation mail was sent.
qint32 C_TNoluBE::DaysToConfirm(const FlatHash& hash)
{
    const QString confirmedAt = hash.value(QStringLiteral("_user_confirmed_at"));
    // A missing key, an empty text and the word "null" all mean that the address is not confirmed
    // yet.
    if (!confirmedAt.isEmpty() && confirmedAt != QLatin1String("null")) return -1;
    // Whole days as the calendar counts them, both ends in local time; an unreadable date
    // counts as 0 days.
    const QDateTime sentAt =
        QDateTime::fromString(hash.value(QStringLiteral("_user_confirmation_sent_at")), Qt::ISODate);
    if (!sentAt.isValid()) return 0;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs());
    // daysTo() compares dates and ignores the time of day. A mail sent on the 10th has its limit
    // on the 13th, so any hour of the 12th gives 1 and any hour of the 13th gives 0.
    return qint32(now.toLocalTime().daysTo(sentAt.addDays(3).toLocalTime()));
}

void C_TNoluBE::ReadUpdaters(const FlatHash& hash)
{
    if (hash.value(QStringLiteral("_user_updater")) == QLatin1String("[]")) m_updaterNames.clear();
    // In the flat hash the list elements are numbered from 1: "_updater#1_" holds "{}" to mark an
    // object and "_updater#1_key" holds its name. The loop has no count to go by and ends at the
    // first number that is absent or not an object.
    for (int n = 1;; ++n) {
        const QString prefix = QStringLiteral("_updater#%1_").arg(n);
        const auto element = hash.constFind(prefix);
        if (element == hash.constEnd() || element.value() != QLatin1String("{}")) break;
        m_updaterNames.append(hash.value(prefix + QLatin1String("key")));
    }
}

// ---- sign-in ---------------------------------------------------------------------------------

void C_TNoluBE::ReadUserFields(const FlatHash& hash)
{
    // Shared by Login() and ReadAccount(). hash.value() gives an empty text for a missing key, so
    // a field the answer leaves out blanks its member, or sets it to 0 or false, instead of
    // keeping the earlier value.
    m_userId = hash.value(QStringLiteral("_user_id"));
    SetUserKey(hash.value(QStringLiteral("_user_key")));
    m_nickname = hash.value(QStringLiteral("_user_nickname"));
    m_firstName = hash.value(QStringLiteral("_user_firstname"));
    m_lastName = hash.value(QStringLiteral("_user_lastname"));
    m_society = hash.value(QStringLiteral("_user_society"));
    m_phone = hash.value(QStringLiteral("_user_phone"));
    m_contactRoom = hash.value(QStringLiteral("_user_contact_room"));
    m_sendLog = ReadNonZero(hash, QStringLiteral("_user_sendlog"));
    m_devMode = ReadAccountInt(hash, QStringLiteral("_user_dev_mode"));
    m_userRights = ReadAccountInt(hash, QStringLiteral("_user_user_rights"));
    m_botRights = ReadNonZero(hash, QStringLiteral("_u_rights_bot"));
    m_publicKey = hash.value(QStringLiteral("_user_public_key")).toUtf8();
}

// The common request of Login() and ReLogin(). The "{}" under "user" marks a nested object and the
// "_user_" prefix puts both fields inside it. No token is sent, as this request is what obtains
// one.
int C_TNoluBE::PostLogin(const QString& email, const QString& password, std::unique_ptr<s_THttpResult>* answer)
{
    FlatHash body;
    body.insert(QStringLiteral("user"), QStringLiteral("{}"));
    body.insert(QStringLiteral("_user_email"), email);
    body.insert(QStringLiteral("_user_password"), password);
    return Execute(s_THttpRequest::kPost, QStringLiteral("users/login"), body, QByteArray(), kTimeoutMs, false, answer);
}

// Needs a non-null tree, which Login() has checked. The members are overwritten before the token
// is tested, so a 422 for a missing token still leaves the new profile fields in place.
int C_TNoluBE::ReadLoginAnswer(const cJSON* answer)
{
    const FlatHash hash = JSONToHash(answer);
    ReadUserFields(hash);
    m_deviceOwnerKey = hash.value(QStringLiteral("_user_device_owner_key"));
    m_authToken = hash.value(QStringLiteral("_user_auth_token"));
    // constFind() tells an absent configuration from an empty one; when the key is absent,
    // ApplyBEConf() is not called at all.
    const auto conf = hash.constFind(QStringLiteral("_user_u_conf"));
    if (conf != hash.constEnd()) ApplyBEConf(conf.value(), false);
    ReadUpdaters(hash);
    m_daysLeftToConfirm = DaysToConfirm(hash);
    return m_authToken.isEmpty() ? 422 : 0;
}

// Signs in, replaces the account held in memory and, once a token has arrived, writes the profile
// to the configuration. m_loginRefused tells the caller whether the credentials were turned down,
// by the length check or by a 401, as opposed to another failure such as a missing client.
int C_TNoluBE::Login(const QString& email, const QString& password)
{
    m_loginRefused = false;
    TTRACE(Entry("Login", email));
    // Five characters or fewer are refused without a request. The limit is lower than the 8 that
    // CreateAccount() asks for, so a password of 6 or 7 characters is still sent to the server.
    if (CharacterCount(password) < 6) {
        m_loginRefused = true;
        return 103;
    }
    if (!GetHttp()) return 666;
    // Reset ahead of the request, so the mode stays 0 when the sign-in fails; a readable answer
    // sets it again in ReadUserFields().
    m_devMode = 0;

    std::unique_ptr<s_THttpResult> answer;
    int code = PostLogin(email, password, &answer);
    const bool lacksJSON = LacksJSON(code, answer.get());
    m_loginRefused = code == 401;
    if (code != 0 || lacksJSON) {
        // Nothing was read: the account and the stored keys stay as they were.
        LogInfo(QStringLiteral("LOGIN_FAILED"), email, true);
        return lacksJSON ? 666 : MapResult(code, kKindLogin);
    }
    // Must stay ahead of the lines below: LacksJSON() lets an unplugged success through, so the
    // answer may be null here.
    if (IsUnplugged()) return MapResult(code, kKindLogin);  // nothing was sent

    C_OLKRoomList::SetLastRefresh(1);  // the scripts read the room list again
    m_rooms.clear();
    m_loginTime = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs());
    code = ReadLoginAnswer(answer->GetJSON());
    // Kept for ReLogin(), which sends this pair again without asking the user.
    m_email = email;
    m_password = password;
    if (code != 0) {
        LogInfo(QStringLiteral("LOGIN_FAILED"), email, true);
        return MapResult(code, kKindLogin);
    }
    if (C_TMain* main = Main()) main->SetMaintenanceMode(false);

    // Reached only with a non-empty token, so a sign-in that ended in 422 does not replace the
    // stored profile.
    StoreConf(QStringLiteral("uid"), m_userId);
    LogInfo(QStringLiteral("LOGIN"), m_userId, true);
    StoreConf(QStringLiteral("Pseudo"), m_nickname);
    StoreConf(QStringLiteral("Login"), email);
    StoreConf(QStringLiteral("FirstName"), m_firstName);
    StoreConf(QStringLiteral("LastName"), m_lastName);
    StoreConf(QStringLiteral("Company"), m_society);
    StoreConf(QStringLiteral("Phone"), m_phone);
    // Any option value other than 1 writes an empty text, which also wipes a password stored by an
    // earlier sign-in.
    const bool remember = Main() && Main()->GetConfOption(TConfOption::REMEMBER_PASSWD) == 1;
    StoreConf(QStringLiteral("Pswd"), remember ? password : QString());
    return MapResult(0, kKindLogin);
}

// Renews the token from the address and password in memory. Unlike Login(), it leaves the profile,
// the room list, m_loginRefused and the stored configuration alone; besides the token it updates
// the days left to confirm and, with a token, ends maintenance mode.
int C_TNoluBE::ReLogin()
{
    TTRACE(Entry("ReLogin"));
    if (!GetHttp()) return 666;

    std::unique_ptr<s_THttpResult> answer;
    int code = PostLogin(m_email, m_password, &answer);
    if (LacksJSON(code, answer.get())) return 666;
    if (code == 0 && !IsUnplugged()) {
        const FlatHash hash = JSONToHash(answer->GetJSON());
        m_authToken = hash.value(QStringLiteral("_user_auth_token"));
        // A success without a token is useless to the later requests, so it is reported as 422 and
        // maintenance mode stays as it was.
        if (m_authToken.isEmpty())
            code = 422;
        else if (C_TMain* main = Main())
            main->SetMaintenanceMode(false);
        m_daysLeftToConfirm = DaysToConfirm(hash);
    }
    return MapResult(code, kKindLogin);
}

// ---- the account -----------------------------------------------------------------------------

int C_TNoluBE::CreateAccount(const QString& email, const QString& nickname, const QString& firstName,
                             const QString& lastName, const QString& society, const QString& phone,
                             const QString& password, const QString& confirmation)
{
    TTRACE(Entry("CreateAccount", email));
    // The checks that follow run before anything is sent, and the first to fail decides the
    // result: 102 for the nickname, 103 for the password, 104 for the confirmation, 107 for the
    // phone.
    const int nicknameLength = CharacterCount(nickname);
    if (nicknameLength < 2 || nicknameLength > 16) return 102;
    static const QRegularExpression digit(QStringLiteral("\\d"));
    // Only unaccented letters count. "abcdefg1" passes, while eight characters made of accented
    // letters and one digit are refused with 103.
    static const QRegularExpression letter(QStringLiteral("[a-zA-Z]"));
    if (CharacterCount(password) < 8 || !password.contains(digit) || !password.contains(letter)) return 103;
    if (password != confirmation) return 104;
    if (!GetHttp()) return 666;
    if (IsPhoneRefused(phone)) return 107;

    FlatHash body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("nickname"), nickname);
    body.insert(QStringLiteral("firstname"), firstName);
    body.insert(QStringLiteral("lastname"), lastName);
    body.insert(QStringLiteral("society"), society);
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("password_confirmation"), confirmation);
    // The language comes from the stored configuration, not from the caller; it is empty when
    // there is no main object.
    body.insert(QStringLiteral("preferred_language"), ConfString(QStringLiteral("Language")));
    body.insert(QStringLiteral("dealer"), QStringLiteral("Gorvane"));
    std::unique_ptr<s_THttpResult> answer;
    const int code =
        Execute(s_THttpRequest::kPost, QStringLiteral("users"), body, QByteArray(), kTimeoutMs, false, &answer);
    const bool lacksJSON = LacksJSON(code, answer.get());
    if (code == 0 && !lacksJSON) {
        // In unplugged mode there may be no answer to read, so the id, key and token stay
        // unchanged while the address, nickname and password below are still kept.
        if (!IsUnplugged()) {
            const FlatHash hash = JSONToHash(answer->GetJSON());
            m_userId = hash.value(QStringLiteral("_user_id"));
            SetUserKey(hash.value(QStringLiteral("_user_key")));
            m_authToken = hash.value(QStringLiteral("_user_auth_token"));
        }
        // These come from the arguments, not the answer. The other names, the society and the
        // phone are not copied here; they reach the members through a later Login() or
        // ReadAccount().
        m_email = email;
        m_nickname = nickname;
        m_password = password;
        LogInfo(QStringLiteral("CREATE_ACCOUNT"), email, true);
    } else {
        LogInfo(QStringLiteral("CREATE_ACCOUNT_FAILED"), email, true);
    }
    return lacksJSON ? 666 : MapResult(code, kKindCreateAccount);
}

// Refreshes the profile from the server. It shares ReadUserFields() with the sign-in but leaves
// the token and password untouched, and here the address comes from the answer rather than from
// the user.
void C_TNoluBE::ReadAccountAnswer(const cJSON* answer)
{
    const FlatHash hash = JSONToHash(answer);
    ReadUserFields(hash);
    m_email = hash.value(QStringLiteral("_user_email"));
    // An answer without an address would erase the stored sign-in name, and the next start
    // could not sign in by itself.
    if (!m_email.isEmpty()) StoreConf(QStringLiteral("Login"), m_email);
    m_daysLeftToConfirm = DaysToConfirm(hash);
    ReadUpdaters(hash);
}

int C_TNoluBE::ReadAccount()
{
    TTRACE(Entry("ReadAccount"));
    if (!GetHttp()) return 666;
    std::unique_ptr<s_THttpResult> answer;
    // A GET request, so the body is empty and the token travels in the query instead.
    const int code = Execute(s_THttpRequest::kGet, QStringLiteral("users/readaccount"), FlatHash(), TokenQuery(),
                             kTimeoutMs, false, &answer);
    if (LacksJSON(code, answer.get())) return 666;
    if (code == 0 && !IsUnplugged()) ReadAccountAnswer(answer->GetJSON());
    return MapResult(code, kKindAccount);
}

// An empty argument means "leave unchanged": it is not put in the body, so a field cannot be
// emptied through this method. On success only the nickname is updated in memory; the names,
// society and phone keep their old values until the account is read again.
int C_TNoluBE::UpdateAccount(const QString& email, const QString& language, const QString& nickname,
                             const QString& firstName, const QString& lastName, const QString& society,
                             const QString& phone)
{
    const QStringList args{email, language, nickname, firstName, lastName, society, phone};
    TTRACE(Entry("UpdateAccount", args.join(QLatin1Char(','))));
    if (IsPhoneRefused(phone)) return 107;
    if (!GetHttp()) return 666;

    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    // The table holds references to the arguments, so it must not outlive this call.
    const struct
    {
        const char* key;
        const QString& value;
    } fields[] = {{"email", email},       {"nickname", nickname}, {"firstname", firstName},
                  {"lastname", lastName}, {"society", society},   {"phone", phone},
                  {"preferred_language", language}};
    for (const auto& field : fields)
        if (!field.value.isEmpty()) body.insert(QLatin1String(field.key), field.value);
    const int code = Execute(s_THttpRequest::kPut, QStringLiteral("users"), body, QByteArray(), kTimeoutMs, false);
    if (code == 0) {
        if (!nickname.isEmpty()) {
            m_nickname = nickname;
            // The contact server has its own record of the nickname and is told of the change;
            // there may be no instance.
            if (C_TContactServer* server = C_TContactServer::GetInstance()) server->SetMyContact(nickname, QString());
        }
        StoreConf(QStringLiteral("Pseudo"), m_nickname);
        if (!email.isEmpty()) StoreConf(QStringLiteral("Login"), email);
    }
    return MapResult(code, kKindAccount);
}

// Works without a token, since the address alone names the account. The configured language is
// sent along as "locale".
int C_TNoluBE::ResetPassword(const QString& email)
{
    TTRACE(Entry("ResetPassword", email));
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("user"), QStringLiteral("{}"));
    body.insert(QStringLiteral("_user_email"), email);
    body.insert(QStringLiteral("locale"), ConfString(QStringLiteral("Language")));
    const int code =
        Execute(s_THttpRequest::kPost, QStringLiteral("users/password"), body, QByteArray(), kTimeoutMs, true);
    return MapResult(code, kKindAccount);
}

// The token is the whole body, so an earlier sign-in or account creation is needed to tell which
// account is meant.
int C_TNoluBE::ResendConfirmation()
{
    TTRACE(Entry("ResendConfirmation"));
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("reconfirm/"), body, QByteArray(), kTimeoutMs, false);
    return MapResult(code, kKindConfirmation);
}

// Returns the request's code as it is, without MapResult(). The token argument is written only
// when a JSON answer was read; on failure it keeps what the caller passed in.
int C_TNoluBE::GetTempToken(QString& token)
{
    TTRACE(Entry("GetTempToken"));
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    std::unique_ptr<s_THttpResult> answer;
    const int code =
        Execute(s_THttpRequest::kPost, QStringLiteral("gettemptoken"), body, QByteArray(), kTimeoutMs, false, &answer);
    if (LacksJSON(code, answer.get())) return 666;
    if (code == 0 && answer && answer->GetJSON())
        token = JSONToHash(answer->GetJSON()).value(QStringLiteral("_user_temp_auth_token"));
    return code;
}

int C_TNoluBE::UserExists(const QString& email, QString& nickname, QString& id)
{
    TTRACE(Entry("UserExists", email));
    if (!GetHttp()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("email"), email);
    // The token is optional here, so an address can be looked up before signing in.
    if (!m_authToken.isEmpty()) body.insert(QStringLiteral("auth_token"), m_authToken);
    std::unique_ptr<s_THttpResult> answer;
    const int code =
        Execute(s_THttpRequest::kPost, QStringLiteral("users/exists"), body, QByteArray(), kTimeoutMs, false, &answer);
    return ReadUserExists(code, answer.get(), nickname, id);
}

// Shared by the waiting and the deferred lookup. The callback in UserExistsThen() captures no
// object, so this has to remain a static method without access to members. Both output texts are
// left alone unless JSON was read.
int C_TNoluBE::ReadUserExists(int code, const s_THttpResult* answer, QString& nickname, QString& id)
{
    if (LacksJSON(code, answer)) return 666;
    if (code == 0 && answer && answer->GetJSON()) {
        const FlatHash hash = JSONToHash(answer->GetJSON());
        // This answer names the user found under the "_meeting_owner_" prefix, not the "_user_"
        // one of the account answers.
        nickname = hash.value(QStringLiteral("_meeting_owner_nickname"));
        id = hash.value(QStringLiteral("_meeting_owner_id"));
    }
    return code;
}

// The deferred form of UserExists(): it returns without waiting and hands the code, nickname and
// id to the callback. The texts are empty when the lookup fails.
void C_TNoluBE::UserExistsThen(const QString& email, std::function<void(int, const QString&, const QString&)> done)
{
    TTRACE(Entry("UserExists", email));
    C_THttp* http = GetHttp();
    if (!http) {
        // Queued rather than called directly, so that the callback does not run inside this call
        // even when there is no client. It runs from the event loop of the application object's
        // thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done] { done(666, QString(), QString()); }, Qt::QueuedConnection);
        return;
    }
    FlatHash body;
    body.insert(QStringLiteral("email"), email);
    if (!m_authToken.isEmpty()) body.insert(QStringLiteral("auth_token"), m_authToken);
    s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("users/exists"), HashToJSON(body, QString()));
    http->ExecRequestThen(request, kTimeoutMs, [done](s_THttpResult* result) {
        // The callback owns the result; the unique_ptr frees it after done() returns. A null
        // result is reported as 666.
        const std::unique_ptr<s_THttpResult> answer(result);
        QString nickname;
        QString id;
        const int code = ReadUserExists(answer ? answer->GetCode() : 666, answer.get(), nickname, id);
        done(code, nickname, id);
    });
}

// ---- pictures --------------------------------------------------------------------------------

int C_TNoluBE::GetUserAvatar(quint64 userId, const QString& roomId, QByteArray& bytes)
{
    // Emptied first, so that a failed request does not leave the caller with an earlier picture.
    bytes.clear();
    TTRACE(Entry("GetUserAvatar", QString::number(userId, 16) + QLatin1Char(',') + roomId));
    const QString idText = UserIdText(userId);
    FlatHash body;
    AddCredential(body);
    C_TMain* main = Main();
    // At a table the id goes into the path and the room is not sent. Elsewhere both the user and
    // the room go into the body of a different request. The credential is added beforehand because
    // both need it.
    if (main && main->IsInTable()) return RequestRaw(QStringLiteral("users/avatar/") + idText, body, bytes);
    body.insert(QStringLiteral("user_code"), idText);
    body.insert(QStringLiteral("room_id"), roomId);
    return RequestRaw(QStringLiteral("rooms/getuseravatar"), body, bytes);
}

// Follows the path form of the avatar request, with the padded id at the end and no room.
int C_TNoluBE::GetUserWebcamPicture(quint64 userId, QByteArray& bytes)
{
    bytes.clear();
    TTRACE(Entry("GetUserWebcamPicture", QString::number(userId, 16)));
    FlatHash body;
    AddCredential(body);
    return RequestRaw(QStringLiteral("users/webcam/") + UserIdText(userId), body, bytes);
}

// ---- the contact server and the contacts -----------------------------------------------------

int C_TNoluBE::JoinContact()
{
    TTRACE(Entry("JoinContact"));
    // Cleared before any early return, so a join that fails, or is skipped in unplugged mode,
    // leaves no ports from the previous one.
    m_contactServerPorts.clear();
    if (IsUnplugged()) return 0;
    if (!GetHttp()) return 666;

    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("protocol"), QLatin1String(kJoinProtocolVersion));
    body.insert(QStringLiteral("crypt"), QStringLiteral("1"));
    std::unique_ptr<s_THttpResult> answer;
    int code = Execute(s_THttpRequest::kPost, QStringLiteral("users/joincontact"), body, QByteArray(), kTimeoutMs,
                       false, &answer);
    const bool lacksJSON = LacksJSON(code, answer.get());
    // Folding the missing answer into the code skips the reading below and makes the log show 666.
    if (lacksJSON) code = 666;
    if (code == 0) {
        const FlatHash hash = JSONToHash(answer->GetJSON());
        m_contactToken = hash.value(QStringLiteral("contact_token"));
        m_contactCryptKey = hash.value(QStringLiteral("contact_cryptkey"));
        // The key and nickname are copied beside the new token, so a later change of the account's
        // own nickname does not alter the one held for this join.
        m_contactUserKey = m_userKey;
        m_contactNickname = m_nickname;
        QString ports;
        ReadChannelAddress(hash, QStringLiteral("_contact_server_"), m_contactServerHost, ports);
        ParsePortList(ports, m_contactServerPorts);
        // The contacts arrive in the same answer as the address. They are read before the token is
        // tested, so they are loaded even when the join then ends in 422.
        GetContactsList(answer->GetJSON());
        if (m_contactToken.isEmpty()) code = 422;
    }
    if (code == 0)
        LogInfo(QStringLiteral("JOIN_CONTACT"), QStringLiteral("OK ") + m_contactServerHost, true);
    else
        LogInfo(QStringLiteral("JOIN_CONTACT_FAILED"), QStringLiteral("Err ") + QString::number(code), true);
    return lacksJSON ? 666 : MapResult(code, kKindJoin);
}

// Walks the JSON tree itself to reach the contacts array, then flattens one element at a time. A
// missing list returns silently and one that is not an array is logged; in both cases
// ContactsLoaded() is not called.
void C_TNoluBE::GetContactsList(const cJSON* tree)
{
    if (!cJSON_IsObject(tree)) return;
    const cJSON* contacts = nullptr;
    for (const cJSON* member = tree->child; member; member = member->next) {
        if (member->string && QString::fromUtf8(member->string).compare(QLatin1String("contacts"), Qt::CaseInsensitive) == 0) {
            contacts = member;
            break;
        }
    }
    if (!contacts) return;
    if (!cJSON_IsArray(contacts)) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::GetContactsList : invalid json array"));
        return;
    }
    C_TMain* main = Main();
    C_TContactManager* manager = main ? main->GetContactManager() : nullptr;
    for (const cJSON* element = contacts->child; element; element = element->next) {
        const FlatHash hash = JSONToHash(element);
        const QString room = hash.value(QStringLiteral("_user_contact_room"));
        // The contact room is the key of a contact. Elements without one are skipped, and a
        // contact the manager already knows keeps its present record.
        if (room.isEmpty() || !manager || manager->IsContact(room)) continue;
        C_TContactManager::S_TContact contact;
        // The id is hexadecimal text: "1a" gives 26, and unreadable text gives 0.
        contact.m_id = hash.value(QStringLiteral("_user_contact_id")).toULongLong(nullptr, 16);
        contact.m_nick = hash.value(QStringLiteral("_user_nickname"));
        contact.m_status = 2;
        // Only the exact text "1" sets these two flags; a missing key leaves them false.
        contact.m_pending = hash.value(QStringLiteral("pending")) == QLatin1String("1");
        contact.m_blocked = hash.value(QStringLiteral("blacklist")) == QLatin1String("1");
        contact.m_announced = false;
        manager->AddContactRecord(room, contact);
        // The room now belongs to a contact, so an invitation for it no longer applies.
        manager->RemoveInvite(room);
    }
    // Called for an empty array too, so the manager learns that loading is over even when nothing
    // was added.
    if (manager) manager->ContactsLoaded();
}

// ---- friendships -----------------------------------------------------------------------------

int C_TNoluBE::PostFriendship(const QString& action, const QString& email, const FlatHash& fields)
{
    // Works on a copy of the caller's fields. The token and address are inserted last and replace
    // any entries of the same name. The action completes the path, as in "friendships/add", and
    // success is judged by the code alone, as no answer is requested.
    FlatHash body = fields;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("email"), email);
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("friendships/") + action, body, QByteArray(),
                             kTimeoutMs, false);
    return MapResult(code, kKindFriendship);
}

int C_TNoluBE::AddFriendship(const QString& email, const QString& message)
{
    TTRACE(Entry("AddFriendship", email + QLatin1Char(',') + message));
    if (!GetHttp()) return 666;
    FlatHash fields;
    fields.insert(QStringLiteral("message"), message);
    // The hash holds text, so the flag is sent as the word "false".
    fields.insert(QStringLiteral("autoconfirm"), QStringLiteral("false"));
    return PostFriendship(QStringLiteral("add"), email, fields);
}

// Makes two requests in a row: the lookup fills the nickname and id, then the friendship is asked
// for. If the second fails, both texts are already filled, so the caller must go by the returned
// code.
int C_TNoluBE::AddFriendshipConfirmed(const QString& email, bool autoconfirm, QString& nickname, QString& id)
{
    TTRACE(Entry("AddFriendshipConfirmed", email));
    if (!GetHttp()) return 666;
    const int exists = UserExists(email, nickname, id);
    // An unknown address ends here and no friendship request is sent. The lookup's code is
    // returned unmapped, whereas PostFriendship() maps its own.
    if (exists != 0) return exists;
    FlatHash fields;
    fields.insert(QStringLiteral("autoconfirm"), autoconfirm ? QStringLiteral("true") : QStringLiteral("false"));
    return PostFriendship(QStringLiteral("add"), email, fields);
}

// Looks the address up before confirming, so the caller gets the nickname and id of the new
// contact; a failed lookup leaves the friendship unconfirmed.
int C_TNoluBE::ConfirmFriendship(const QString& email, QString& nickname, QString& id)
{
    TTRACE(Entry("ConfirmFriendship", email));
    if (!GetHttp()) return 666;
    const int exists = UserExists(email, nickname, id);
    if (exists != 0) return exists;
    return PostFriendship(QStringLiteral("confirm"), email);
}

// Needs no lookup, as the address is enough and nothing about the user is handed back.
int C_TNoluBE::DeleteFriendship(const QString& email)
{
    TTRACE(Entry("DeleteFriendship", email));
    if (!GetHttp()) return 666;
    return PostFriendship(QStringLiteral("delete"), email);
}
