#pragma once
#include "c_tsingleton.h"
#include "s_tbeconf.h"
#include "s_troominfo.h"
#include "s_tsessioninfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>

struct cJSON;

// The back-end client. The body is a stand-in until the back-end client is built: it keeps
// the account members and the event log entries, every request answers 0 (or what a test
// armed), and its calls are recorded in the placeholder journal; a password never is.
class C_TNoluBE
{
public:
    struct S_LogEntry
    {
        QString key;
        QString value;
        bool async;
    };

    static C_TNoluBE* Create();
    static C_TNoluBE* Get();
    // Deletes the client; Get() is null afterwards.
    static void Destroy();

    void Stop();

    // Also journaled as "C_TNoluBE::LogInfo(key,value,0|1)". The value is cut to 255 characters.
    int LogInfo(const QString& key, const QString& value, bool async = false);
    QList<S_LogEntry> GetLoggedInfo() const;
    void SetAuthToken(const QString& token) { m_authToken = token; }
    QString GetAuthToken() const { return m_authToken; }
    // Runs inside each LogInfo, as a real request would turn the event loop there.
    void SetLogInfoHook(std::function<void()> hook) { m_hook = std::move(hook); }

    // Requests. Each records its call and answers 0, or the answer armed for its next call.
    int ReadAccount();
    int ReLogin();
    // Only the e-mail is recorded.
    int CreateAccount(const QString& email, const QString& nickname, const QString& firstName,
                      const QString& lastName, const QString& society, const QString& phone,
                      const QString& password, const QString& confirmation);
    int UpdateAccount(const QString& email, const QString& language, const QString& nickname,
                      const QString& firstName, const QString& lastName, const QString& society,
                      const QString& phone);
    int ResetPassword(const QString& email);
    int ResendConfirmation();
    int AddFriendship(const QString& email, const QString& message);
    int ConfirmFriendship(const QString& email);
    int AddFriendshipConfirmed(const QString& email);
    // The next call of the named request ("ReadAccount", "CreateAccount", "LogInfo" ...)
    // answers the result, once.
    void SetNextResult(const QString& method, int result);

    QString GetPassword() const { return m_password; }
    void SetPassword(const QString& password) { m_password = password; }
    int GetDaysLeftToConfirm() const { return m_daysLeftToConfirm; }
    void SetDaysLeftToConfirm(int days) { m_daysLeftToConfirm = days; }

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

    void SetAllowedPorts(const QList<quint16>& ports) { m_allowedPorts = ports; }
    QList<quint16> GetAllowedPorts() const { return m_allowedPorts; }
    void SetRedirections(const QMap<QString, QString>& redirections) { m_redirections = redirections; }
    QMap<QString, QString> GetRedirections() const { return m_redirections; }
    void SetForcedServerPort(int port) { m_forcedServerPort = port; }
    int GetForcedServerPort() const { return m_forcedServerPort; }
    // Every port any join answer advertised, each once.
    QList<quint16> GetAdvertisedPorts() const { return m_advertisedPorts; }

    // Readers of the back end's answers.
    // Fills the record from one room object; missing keys read as empty, 0 or false.
    void ParseRoomInfo(const cJSON* room, s_TRoomInfo& info);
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
    // Empties the session token, the joined room, the meeting package key, the guests and
    // the session descriptor.
    void ClearSession();

    QString GetSessionToken() const { return m_sessionToken; }
    QString GetSessionKey() const { return m_sessionKey; }
    QString GetSessionCode() const { return m_sessionCode; }
    QString GetSessionCryptKey() const { return m_sessionCryptKey; }
    qint32 GetNumberOfGuests() const { return m_numberOfGuests; }
    QString GetJoinedRoomId() const { return m_joinedRoomId; }
    void SetJoinedRoomId(const QString& id) { m_joinedRoomId = id; }
    QString GetMeetingPackageKey() const { return m_meetingPackageKey; }
    void SetMeetingPackageKey(const QString& key) { m_meetingPackageKey = key; }

private:
    friend class C_TSingleton<C_TNoluBE>;

    C_TNoluBE() = default;
    ~C_TNoluBE();
    // Records the entry and takes the armed answer of the method, 0 when none.
    int Answer(const QString& method, const QString& entry);

    mutable QMutex m_mutex;      // guards m_logged and m_nextResults: the log may report from any thread
    QList<S_LogEntry> m_logged;
    QHash<QString, int> m_nextResults;
    std::function<void()> m_hook;
    QString m_authToken;
    QString m_password;
    int m_daysLeftToConfirm = 0;
    QString m_contactRoom;
    QString m_email;
    QString m_nickname;
    QString m_firstName;
    QString m_lastName;
    QString m_society;
    QString m_phone;
    QList<quint16> m_allowedPorts;
    QMap<QString, QString> m_redirections;
    int m_forcedServerPort = 0;
    QList<quint16> m_advertisedPorts;

    QString m_sessionCryptKey;
    QString m_sessionToken;
    QString m_joinedRoomId;
    QString m_sessionKey;
    QString m_sessionCode;
    s_TSessionInfo m_sessionInfo;
    QString m_meetingPackageKey;
    qint32 m_numberOfGuests = 0;

    s_TBEConf m_userConf;
    s_TBEConf m_roomConf;
};
