#pragma once
#include "c_tmutexlocker.h"
#include "c_tsingleton.h"
#include "s_tbeconf.h"
#include "s_tcatalogpackage.h"
#include "s_troominfo.h"
#include "s_tsessioninfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct cJSON;
class C_THttp;
class s_THttpResult;

// The one client of the back end's HTTPS API. Every back-end operation is one method; all of
// them share one frame: a flat string hash as the body, one call of the HTTP layer on the
// current API host, one mapping of the reply status to a result code (MapResult). It keeps
// what the back end said about the signed-in account, the session being joined, the two
// back-end configuration records, the catalogues and the room and meeting lists.
// Requests run on the calling thread (the GUI thread) and turn its event loop while they wait.
class C_TNoluBE
{
public:
    Q_DISABLE_COPY(C_TNoluBE)
    // Request kinds: how MapResult turns failure statuses into result codes.
    enum E_Kind
    {
        kKindStatus = 0,
        kKindLogin = 1,
        kKindCreateAccount = 2,
        kKindAccount = 3,
        kKindMeeting = 4,
        kKindConfirmation = 5,
        kKindRaw = 7,
        kKindMeetingInfo = 9,
        kKindList = 10,
        kKindRoomInfo = 11,
        kKindLink = 12,
        kKindJoin = 13,
        kKindLog = 23,
        kKindUpload = 25,
        // Kinds no request of this client sends; MapResult keeps their mapping all the same.
        kKindReserved6 = 6,
        kKindReserved8 = 8,
        kKindReserved14 = 14,
        kKindReserved15 = 15,
        kKindReserved16 = 16,
        kKindReserved17 = 17,
        kKindReserved21 = 21,
        kKindReserved22 = 22,
        kKindReserved24 = 24,
        kKindReserved26 = 26,
    };

    static C_TNoluBE* Create();
    static C_TNoluBE* Get();
    // Deletes the client; Get() is null afterwards.
    static void Destroy();

    // Request time-outs a caller may shorten, real time in ms.
    struct S_TConfig
    {
        int m_lastVersionTimeoutMs = 3500000;  // the newest package version: a whole bundle comes back
    };
    S_TConfig GetConfig() const { return m_config; }
    // Before the requests it tunes (the GUI thread's, as the requests).
    void SetConfig(const S_TConfig& config) { m_config = config; }

    virtual ~C_TNoluBE();
    // Empties the session token, the joined room, the meeting package key, the guests and
    // the session descriptor.
    virtual void ClearSession();

    // From then on no HTTP object is made and every request answers 666 without sending.
    void Stop();
    bool IsStopping() const;

    // ---- the request frame ---------------------------------------------------------------
    // The HTTP object of the next request, made on demand; null while stopping.
    C_THttp* GetHttp();
    // The next request gets a new HTTP object; the current one is cancelled and kept until no
    // call runs inside it. Any thread.
    void RetireHttp();
    // Retired HTTP objects not yet deleted.
    int GetRetiredHttpCount() const;
    // The result code of a reply status for a request kind, with its side effects
    // (maintenance mode, logout, silent re-login).
    int MapResult(int status, int kind);
    // RFC 3986 percent-encoding of a text that becomes a path segment or a query value: the
    // unreserved characters pass unchanged.
    static QString EncodeUrlText(const QString& text);
    // "." and "..", which no encoding keeps in a path: the URL parser folds them away, and the
    // request would reach another endpoint. True, with an ERROR line naming the operation.
    static bool RefusesPathSegment(const char* operation, const QString& text);

    // ---- device identity and the event log -------------------------------------------------
    // Takes "DeviceUID" from the configuration, or makes and stores a new one.
    void EnsureDeviceUID();
    QString GetDeviceUID() const { return m_deviceUID; }
    // One entry of the back end's event log, at most 100 a day. 0 when sent or dropped. Any
    // thread: off the GUI thread the entry goes out from the GUI thread's event loop (0).
    // Traces "C_TNoluBE::LogInfo(key,value cut to 255,0|1)" as the caller handed it over.
    int LogInfo(const QString& key, const QString& value, bool async = false);
    QString GetLogId() const { return m_logId; }
    // The end of a table starts the window's entry count again.
    void ResetLogCount() { m_logCount = 0; }

    // ---- rooms, sessions and meetings (c_tnolube_rooms.cpp) -----------------------------
    int ListRooms();
    int ListDomainRooms();
    int ListMeetings(const QString& packageKey);
    int RoomInfo(const QString& roomId, s_TRoomInfo& info);
    int GetRoomLogo(const QString& roomId, QByteArray& bytes);
    int GetRoomPdfLogo(const QString& roomId, QByteArray& bytes);
    int JoinRoom(const QString& roomId, const QString& password, const QString& packageKey, QString& packageKeyOut,
                 QString& roomName, qint32& roomKind, QString& sessionKey);
    int JoinRoom(const QString& roomId, const QString& password, const QString& packageKey);
    int JoinRoomByCode(const QString& code, const QString& password, QString& packageKeyOut, QString& roomName,
                       qint32& roomKind, QString& sessionKey);
    int JoinRoomByLink(const QString& link, const QString& password, QString& packageKeyOut, QString& roomName,
                       qint32& roomKind, QString& sessionKey);
    int GetMeetingInfo(const QString& meetingId);
    int CreateMeeting(const QString& meetingCode, const QString& packageKey, const QDateTime& start,
                      quint32 duration, const QString& text, const QString& confirmation);
    int CreateRoomLink(const QString& roomId, const QString& comment, const QDateTime& begin, bool beginNow,
                       const QDateTime& end, QString& link);
    int BanishUser();

    QList<s_TRoomInfo> GetRooms() const { return m_rooms; }
    void ClearRooms() { m_rooms.clear(); }
    QList<s_TRoomInfo> GetDomainRooms() const { return m_domainRooms; }
    QString GetDomainText() const { return m_domainText; }
    QList<s_TRoomInfo> GetCreatedMeetings() const { return m_createdMeetings; }
    QList<s_TRoomInfo> GetActiveMeetings() const { return m_activeMeetings; }

    // ---- catalogues and reports (c_tnolube_catalog.cpp) ---------------------------------
    // Own catalogues first, then the named ones; 666 when any failed.
    int ListCatalogs(const QStringList& names);
    int GetCatalog(const QString& name, bool own);
    // Reads the "packages" of one catalogue object; false for a shape it cannot read.
    bool ListCatalog(const cJSON* catalog, bool own);
    int DisconnectLog(const QString& reason);
    // Table activity statistics, sent without waiting: 0 once sent, 2 without network.
    int StatsActivityCreate(qint32 tableKey, const QString& roomId, const QString& packageKey,
                            const QString& setupName, const QString& tableName);
    int StatsActivityGetUp(qint32 tableKey, const QString& roomId, const QString& packageKey,
                           const QString& setupName, const QString& tableName);
    int StatsActivitySitDown(qint32 tableKey, const QString& roomId, const QString& packageKey,
                             const QString& setupName, const QString& tableName, bool animator);
    int SendEmail(const QString& destination, const QString& emailType, const QString& message);
    // A crash dump or a log archive of less than 50000000 bytes; 3 when it cannot be opened
    // or is too big.
    int UploadCrashReport(bool crashDump, const QString& path);
    // The file's bytes in Base64; 3 without sending when it cannot be read whole. The event
    // log hears "SEND_CRASHDUMP" or "SEND_LOG" = "OK" or "FAILED".
    int SendLogFile(const QString& path, const QString& folder, bool crashDump);
    // Fills the upgrade answer (cleared first); URLs that are paths get the current host.
    int CheckPackageUpgrade(const QString& packageKey, const QString& version, const QString& protocolVersion);
    // The package file's bytes; 666 for an empty key or version, 404 for an empty body.
    int GetLastPackageVersion(const QString& packageKey, const QString& version, QByteArray& bytes);
    // Uploads the file as the package's new version; 3 when it cannot be read.
    int UpdatePackageVersion(const QString& packageKey, const QString& version, const QString& path);

    QList<s_TCatalogPackage> GetAllPackages() const { return m_allPackages; }
    QList<s_TCatalogPackage> GetOwnPackages() const { return m_ownPackages; }
    QStringList GetOwnCatalogNames() const { return m_ownCatalogNames; }
    bool IsUpgradeOutdated() const { return m_upgradeOutdated; }
    bool IsUpgradeBanned() const { return m_upgradeBanned; }
    bool IsUpgradeValidating() const { return m_upgradeValidating; }
    QString GetUpgradeUrl() const { return m_upgradeUrl; }
    QString GetBannedUrl() const { return m_bannedUrl; }
    QString GetValidatingUrl() const { return m_validatingUrl; }

    // ---- readers of the back end's answers ----------------------------------------------
    // Fills the record from one room object, refreshing the users' cached pictures; missing
    // keys read as empty, 0 or false.
    void ParseRoomInfo(const cJSON* room, s_TRoomInfo& info);
    // Fetches the user's webcam picture (in a table) and avatar when the cache holds another
    // stamp than the sha. Failures are silent: the previous picture stays.
    void RefreshUserPictures(quint64 userId, const QString& roomId, const QString& avatarSha,
                             const QString& webcamSha);
    // Fills the session members and the session descriptor from a join answer.
    void ParseJoinAnswer(const cJSON* answer, QString& packageKey, QString& roomName, qint32& roomKind,
                         QString& sessionKey);
    // The channel's host and port text under the prefix, after the redirection map.
    void ReadChannelAddress(const QHash<QString, QString>& hash, const QString& prefix, QString& host,
                            QString& ports) const;
    // Appends the usable ports of an "@"-separated port text to the target.
    void ParsePortList(const QString& portText, QList<quint16>& target);
    // Updates the room record (room set) or the user record from a JSON text.
    void ApplyBEConf(const QString& text, bool room);
    // The room record while the controller is in a table, the user record otherwise.
    s_TBEConf GetBEConf() const;
    s_TBEConf GetUserBEConf() const { return m_userConf; }
    s_TBEConf GetRoomBEConf() const { return m_roomConf; }
    s_TSessionInfo GetSessionInfo() const { return m_sessionInfo; }

    // ---- ports ---------------------------------------------------------------------------
    void SetAllowedPorts(const QList<quint16>& ports) { m_allowedPorts = ports; }
    QList<quint16> GetAllowedPorts() const { return m_allowedPorts; }
    void SetRedirections(const QMap<QString, QString>& redirections) { m_redirections = redirections; }
    QMap<QString, QString> GetRedirections() const { return m_redirections; }
    void SetForcedServerPort(int port) { m_forcedServerPort = port; }
    int GetForcedServerPort() const { return m_forcedServerPort; }
    // Every port any join answer advertised, each once.
    QList<quint16> GetAdvertisedPorts() const { return m_advertisedPorts; }

    // ---- session -------------------------------------------------------------------------
    QString GetSessionToken() const { return m_sessionToken; }
    QString GetSessionKey() const { return m_sessionKey; }
    QString GetSessionCode() const { return m_sessionCode; }
    QString GetSessionCryptKey() const { return m_sessionCryptKey; }
    qint32 GetNumberOfGuests() const { return m_numberOfGuests; }
    QString GetJoinedRoomId() const { return m_joinedRoomId; }
    void SetJoinedRoomId(const QString& id) { m_joinedRoomId = id; }
    QString GetMeetingPackageKey() const { return m_meetingPackageKey; }
    void SetMeetingPackageKey(const QString& key) { m_meetingPackageKey = key; }

    // ---- account identity ------------------------------------------------------------------
    void SetAuthToken(const QString& token) { m_authToken = token; }
    QString GetAuthToken() const { return m_authToken; }
    void SetDeviceToken(const QString& token) { m_deviceToken = token; }
    QString GetDeviceToken() const { return m_deviceToken; }
    QString GetContactRoom() const { return m_contactRoom; }
    QString GetEmail() const { return m_email; }
    QString GetNickname() const { return m_nickname; }
    QString GetFirstName() const { return m_firstName; }
    QString GetLastName() const { return m_lastName; }
    QString GetSociety() const { return m_society; }
    QString GetPhone() const { return m_phone; }
    void SetContactRoom(const QString& text) { m_contactRoom = text; }
    void SetEmail(const QString& text) { m_email = text; }
    void SetNickname(const QString& text) { m_nickname = text; }
    void SetFirstName(const QString& text) { m_firstName = text; }
    void SetLastName(const QString& text) { m_lastName = text; }
    void SetSociety(const QString& text) { m_society = text; }
    void SetPhone(const QString& text) { m_phone = text; }
    qint32 GetDevMode() const { return m_devMode; }
    void SetDevMode(qint32 mode) { m_devMode = mode; }
    qint32 GetUserRights() const { return m_userRights; }
    void SetUserRights(qint32 rights) { m_userRights = rights; }
    bool HasBotRights() const { return m_botRights; }
    void SetBotRights(bool rights) { m_botRights = rights; }
    QString GetContactCryptKey() const { return m_contactCryptKey; }
    void SetContactCryptKey(const QString& key) { m_contactCryptKey = key; }
    QString GetContactToken() const { return m_contactToken; }
    void SetContactToken(const QString& token) { m_contactToken = token; }
    QString GetUserId() const { return m_userId; }
    void SetUserId(const QString& id) { m_userId = id; }
    QString GetUserKey() const { return m_userKey; }
    // Also sets the 64-bit value (text not hexadecimal: 0).
    void SetUserKey(const QString& key);
    quint64 GetUserKeyValue() const { return m_userKeyValue; }
    QDateTime GetLoginTime() const { return m_loginTime; }
    void SetLoginTime(const QDateTime& time) { m_loginTime = time; }
    QByteArray GetPublicKey() const { return m_publicKey; }
    void SetPublicKey(const QByteArray& key) { m_publicKey = key; }
    QString GetDeviceOwnerKey() const { return m_deviceOwnerKey; }
    void SetDeviceOwnerKey(const QString& key) { m_deviceOwnerKey = key; }
    bool GetSendLog() const { return m_sendLog; }
    void SetSendLog(bool send) { m_sendLog = send; }
    QStringList GetUpdaterNames() const { return m_updaterNames; }
    void SetUpdaterNames(const QStringList& names) { m_updaterNames = names; }

    // ---- account and contacts (c_tnolube_account.cpp) ----
    // Each request below traces its call (never a password) as "C_TNoluBE::<Method>", and
    // then sends it; the entry is built only while the call trace is installed.
    // Sign-in: 103 for a password shorter than 6 (nothing sent), else the login kind's
    // outcome; an answer without a token gives 100. Success fills the account and writes
    // "uid", "Pseudo", "Login", "FirstName", "LastName", "Company", "Phone" and "Pswd".
    int Login(const QString& email, const QString& password);
    // The last Login's failure was about the credentials themselves: the back end refused
    // them (status 401), or the password was too short to send. Asked again, it answers
    // the same, and a real back end counts each refusal towards the account's lockout.
    bool LastLoginRefusedCredentials() const { return m_loginRefused; }
    // Signs in again with the stored e-mail and password: only a new token and the days to
    // confirm; no configuration key, no event-log entry.
    int ReLogin();
    // Input checks first (102 nickname, 103 password, 104 confirmation, 107 phone), each
    // without a request; no configuration key is written.
    int CreateAccount(const QString& email, const QString& nickname, const QString& firstName,
                      const QString& lastName, const QString& society, const QString& phone,
                      const QString& password, const QString& confirmation);
    int ReadAccount();
    // Empty arguments leave their field as it is; 107 for a phone that is not one.
    int UpdateAccount(const QString& email, const QString& language, const QString& nickname,
                      const QString& firstName, const QString& lastName, const QString& society,
                      const QString& phone);
    // Sent without waiting for the answer: 0 once it is out.
    int ResetPassword(const QString& email);
    int ResendConfirmation();
    // A short-lived token for the web pages; the HTTP layer's code.
    int GetTempToken(QString& token);
    // The HTTP layer's code (404: nobody with that address); the user's nickname and id.
    int UserExists(const QString& email, QString& nickname, QString& id);
    // UserExists without the wait: done gets its code, nickname and id on this thread once
    // the answer is in (through the events also when no request goes out). done is not
    // called when the back end's HTTP object goes first.
    void UserExistsThen(const QString& email, std::function<void(int, const QString&, const QString&)> done);
    // The avatar in a room (outside a table) or of the user (in a table), raw bytes; the
    // HTTP layer's code, 404 for an empty body.
    int GetUserAvatar(quint64 userId, const QString& roomId, QByteArray& bytes);
    int GetUserWebcamPicture(quint64 userId, QByteArray& bytes);
    // Joins the account's contact server: contact token and key, the server's host and
    // ports (GetContactServerHost/Ports) and the contact list. 208 without a contact token.
    int JoinContact();
    int AddFriendship(const QString& email, const QString& message);
    // UserExists first: its code when not 0, and then no friendship request.
    int AddFriendshipConfirmed(const QString& email, bool autoconfirm, QString& nickname, QString& id);
    int ConfirmFriendship(const QString& email, QString& nickname, QString& id);
    int DeleteFriendship(const QString& email);
    // Adds the contacts of an answer that the contact manager does not know yet, then
    // ContactsLoaded. A "contacts" that is not an array adds nothing.
    void GetContactsList(const cJSON* tree);
    // The sign-in answer into the account fields: 0, or 422 when it carries no token.
    int ReadLoginAnswer(const cJSON* answer);
    // The account answer into the account fields and "Login".
    void ReadAccountAnswer(const cJSON* answer);

    QString GetPassword() const { return m_password; }
    void SetPassword(const QString& password) { m_password = password; }
    int GetDaysLeftToConfirm() const { return m_daysLeftToConfirm; }
    void SetDaysLeftToConfirm(int days) { m_daysLeftToConfirm = days; }
    // The own contact server as the contact join gave it (not the session's contact channel).
    QString GetContactServerHost() const { return m_contactServerHost; }
    QList<quint16> GetContactServerPorts() const { return m_contactServerPorts; }
    // The user key and nickname as the contact server uses them.
    QString GetContactUserKey() const { return m_contactUserKey; }
    QString GetContactNickname() const { return m_contactNickname; }

private:
    // A 0 of the HTTP layer without a JSON answer, where the request needs one (it then
    // gives 666). Never in unplugged mode, where nothing was sent and nothing is read.
    static bool LacksJSON(int code, const s_THttpResult* answer);
    // UserExists' reading of the HTTP layer's answer: its result, and the out texts.
    static int ReadUserExists(int code, const s_THttpResult* answer, QString& nickname, QString& id);
    // Days left to confirm the account from "_user_confirmed_at" and "_user_confirmation_sent_at".
    static qint32 DaysToConfirm(const QHash<QString, QString>& hash);
    void ReadUpdaters(const QHash<QString, QString>& hash);
    // The account fields the sign-in and the account answers both carry.
    void ReadUserFields(const QHash<QString, QString>& hash);
    // The sign-in request, for a first sign-in and for a renewed token alike.
    int PostLogin(const QString& email, const QString& password, std::unique_ptr<s_THttpResult>* answer);
    // POST "friendships/" + action with the token, the address and the request's own fields;
    // the code mapped as a friendship result.
    int PostFriendship(const QString& action, const QString& email, const QHash<QString, QString>& fields = {});

    S_TConfig m_config;
    // Filled by JoinContact, on the GUI thread only.
    QString m_contactServerHost;
    QList<quint16> m_contactServerPorts;
    QString m_contactUserKey;
    QString m_contactNickname;

public:
    // ---- end of account and contacts ----

private:
    friend class C_TSingleton<C_TNoluBE>;

    C_TNoluBE() = default;
    // Deletes the HTTP objects no call runs inside; the others go through the event loop.
    void DeleteHttpObjects() TREQUIRES(m_httpMutex);
    // From the application object's destructor: Qt's HTTP thread of each object ends while
    // the libraries it uses are still loaded, even with a request under way.
    static void ReleaseHttpAtExit();

    using FlatHash = QHash<QString, QString>;

    // The frame's transport step: the hash becomes the JSON body (none when empty), a GET
    // sends the query instead; one call of the HTTP layer on the pool's current host. The
    // HTTP layer's code, 666 without an HTTP object; the answer when asked for.
    int Execute(int method, const QString& path, const FlatHash& body, const QByteArray& query, int timeoutMs,
                bool async, std::unique_ptr<s_THttpResult>* answer = nullptr, bool raw = false,
                bool uploadProgress = false, bool downloadProgress = false);
    // The three activity requests: the same keys, "animator" for the sit-down only.
    int PostActivity(const QString& path, qint32 tableKey, const QString& roomId, const QString& packageKey,
                     const QString& setupName, const QString& tableName, const QString* animator);
    // The "package" object of the package requests.
    static void AddPackage(FlatHash& body, const QString& packageKey, const QString& version);
    // The product name as the back end knows it.
    static QString ProductName();
    // "auth_token" when the authentication token is set, else "device_token".
    void AddCredential(FlatHash& body) const;
    // "?auth_token=" + the token, encoded.
    QByteArray TokenQuery() const;
    // The raw-bytes requests: the HTTP layer's code, 404 for 0 with an empty body.
    int RequestRaw(const QString& path, const FlatHash& body, QByteArray& bytes);
    // The body the three joins share: the token, the room's designation under its key, the
    // protocol, the device id (made when missing) and the password when one is given.
    FlatHash JoinBody(const QString& key, const QString& value, const QString& password);
    // The three joins after the request: reads the answer, the event-log entry, kind 13. A
    // room id is stored as the joined room's (null: none).
    int EndJoin(int code, const s_THttpResult* answer, const QString& logKey, const QString* roomId,
                QString& packageKeyOut, QString& roomName, qint32& roomKind, QString& sessionKey);
    // LogInfo without recording the caller's entry: the budget, the window and the post.
    int SendLogEntry(const QString& key, const QString& value, bool async);
    // The string elements of a JSON array, in order; none when it is not an array.
    static QStringList StringMembers(const cJSON* array);

    // ---- transport (guarded by m_httpMutex) ----
    mutable C_TMutex m_httpMutex;
    QList<C_THttp*> m_retiredHttp TGUARDED_BY(m_httpMutex);  // owned; deleted through the event loop once idle
    C_THttp* m_currentHttp TGUARDED_BY(m_httpMutex) = nullptr;  // owned
    bool m_stopping TGUARDED_BY(m_httpMutex) = false;

    // ---- device identity ----
    QString m_deviceUID;

    // ---- account identity ----
    QString m_nickname;
    QString m_firstName;
    QString m_lastName;
    QString m_society;
    QString m_phone;
    QString m_email;
    QString m_contactRoom;
    qint32 m_devMode = 0;
    bool m_loginRefused = false;
    qint32 m_userRights = 0;
    bool m_botRights = false;
    QString m_contactCryptKey;
    QString m_contactToken;
    QString m_authToken;
    QString m_deviceToken;
    QString m_userId;
    QString m_userKey;
    quint64 m_userKeyValue = 0;
    QDateTime m_loginTime;
    QByteArray m_publicKey;
    QString m_deviceOwnerKey;
    qint32 m_daysLeftToConfirm = -1;
    bool m_sendLog = false;
    QStringList m_updaterNames;
    QString m_password;  // never logged

    // ---- session ----
    QString m_sessionCryptKey;
    QString m_sessionToken;
    QString m_joinedRoomId;
    QString m_sessionKey;
    QString m_sessionCode;
    s_TSessionInfo m_sessionInfo;
    QString m_meetingPackageKey;
    qint32 m_numberOfGuests = 0;

    // ---- lists and catalogues ----
    QList<s_TRoomInfo> m_rooms;
    QList<s_TRoomInfo> m_domainRooms;
    QString m_domainText;
    QList<s_TRoomInfo> m_createdMeetings;
    QList<s_TRoomInfo> m_activeMeetings;
    QList<s_TCatalogPackage> m_allPackages;
    QList<s_TCatalogPackage> m_ownPackages;
    QStringList m_ownCatalogNames;
    bool m_upgradeOutdated = false;
    bool m_upgradeBanned = false;
    bool m_upgradeValidating = false;
    QString m_upgradeUrl;
    QString m_bannedUrl;
    QString m_validatingUrl;

    // ---- ports ----
    QList<quint16> m_advertisedPorts;
    QList<quint16> m_allowedPorts;
    QMap<QString, QString> m_redirections;
    int m_forcedServerPort = 0;

    // ---- configuration ----
    s_TBEConf m_userConf;
    s_TBEConf m_roomConf;

    // ---- event log (GUI thread only) ----
    QString m_logId;
    qint32 m_logCount = 0;
    quint64 m_logWindowStart = ~quint64(0);  // ms since m_logOrigin
    qint64 m_logOrigin = -1;                 // monotonic ms of the first LogInfo; -1 before
    bool m_logLimitReached = false;
};
