#pragma once
#include "c_tchathistory.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <QWidget>
class S_TMessage;

// One conversation: its members, its history, its invitation state and whether the local
// user is in a meeting. Private chats travel through the contact server; the room chat
// (C_TRoomChat) through the room servers. GUI thread only; the chat manager owns it.
class C_TChatInstance : public QObject
{
    Q_OBJECT
public:
    // m_meetingStatus values.
    enum MeetingStatus : int { kNotInMeeting = 0, kInMeeting = 2 };

    explicit C_TChatInstance(quint64 ownerId);
    ~C_TChatInstance() override;
    Q_DISABLE_COPY(C_TChatInstance)

    qint64 GetChatId() const { return m_chatId; }
    void SetChatId(qint64 id) { m_chatId = id; }
    quint64 GetOwnerId() const { return m_ownerId; }
    quint64 GetContactId() const { return m_contactId; }
    void SetContactId(quint64 id) { m_contactId = id; }
    QList<quint64> GetMembers() const { return m_members; }
    bool HasMember(quint64 userId) const { return m_members.contains(userId); }
    QWidget* GetWidget() const { return m_widget; }
    void SetWidget(QWidget* widget) { m_widget = widget; }
    C_TChatHistory* GetHistory() { return &m_history; }
    const C_TChatHistory* GetHistory() const { return &m_history; }
    bool IsEnded() const { return m_ended; }
    void SetEnded() { m_ended = true; }
    bool IsRoomChat() const { return m_isRoomChat; }
    int GetMeetingStatus() const { return m_meetingStatus; }
    bool IsInvitePending() const { return m_invitePending; }
    QString GetInviteCode() const { return m_inviteCode; }
    QString GetInviteAuth() const { return m_inviteAuth; }
    quint64 GetInviter() const { return m_inviter; }
    bool HasOlderHistory() const { return m_hasOlderHistory; }
    int GetHistoryYear() const { return m_historyYear; }
    int GetHistoryMonth() const { return m_historyMonth; }

    // Each change writes a join or leave line and signals NewMessage, then MemberChanged.
    void AddMember(quint64 userId);
    void RemoveMember(quint64 userId);
    void SetMembers(const QList<quint64>& members);

    void JoinAMeeting();
    void LeaveMeeting();
    // Asks the back end for a room link and sends the room key and link to the chat; false
    // outside a meeting or when the link request fails.
    bool SendInvite();
    void UserInviteToMeeting(quint64 senderId, const QString& text, const QDateTime& utcTime);
    // The zone's lines; 0 every line. The month files go only when nothing is left.
    void ClearChat(quint8 zone);
    // Reads every month from January 2015 to the current one.
    void LoadHistory();
    // Clears m_invitePending after a member left a table.
    void ClearInvitePending() { m_invitePending = false; }

    virtual bool Save(const QString& folder);
    virtual bool Save(const QString& folder, quint8 zone);
    // An ALL_CHAT message, owned by the caller, or null.
    virtual S_TMessage* Load(const QString& folder);
    // The time is UTC; the line keeps local time. Notifies for zone 255 and the local
    // user's action zone only.
    virtual void ReceiveMessage(quint64 senderId, const QString& text, const QDateTime& time, quint8 zone);
    virtual void SendMessage(const QString& text, quint8 zone);
    virtual void NotifyScript();

signals:
    void NewMessage();
    void Clear();
    void NewInvite(const QString& code, const QString& auth, quint64 inviter);
    void MemberChanged();
    void EditMembers();
    void EndOfChat();
    void StatusRoomChanged(int status);
    void EnterMeeting();
    // The meeting's end (LeaveMeeting is the operation's name).
    void LeaveMeetingSignal();

protected:
    // Posts one script event of the code, with empty texts and values.
    static void PostChatEvent(int code);
    // The local user's current action zone.
    static quint8 LocalActionZone();

    qint64 m_chatId = 0;
    quint64 m_ownerId = 0;
    quint64 m_contactId = 0;  // the other person of a two-person chat; names the history files
    QList<quint64> m_members;
    QPointer<QWidget> m_widget;  // not owned
    C_TChatHistory m_history;
    bool m_ended = false;
    QString m_inviteCode;
    QString m_inviteAuth;
    quint64 m_inviter = 0;
    bool m_invitePending = false;
    int m_meetingStatus = kNotInMeeting;
    bool m_hasOlderHistory = false;
    int m_historyYear = 0;
    int m_historyMonth = 0;
    bool m_isRoomChat = false;
};
