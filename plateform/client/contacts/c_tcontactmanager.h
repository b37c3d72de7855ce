#pragma once
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// The signed-in user's contact book (contacts by address, the addresses invited, the nicks
// of room users) and its friendship requests: every change is queued and carried out one step
// per queue and per core tick by Update; a request the back end could not carry out is
// retried every 900 s. GUI thread only. Addresses are the back end's contact rooms.
class C_TContactManager
{
public:
    // A contact, also the entry of the request queues (whose nick then holds the address).
    struct S_TContact
    {
        quint64 m_id = 0;
        QString m_nick;
        qint32 m_status = 2;  // presence
        bool m_pending = true;
        bool m_blocked = false;
        bool m_announced = false;  // its first validation sent its ADD_CONTACT
    };
    // The queue sizes, in the order Update serves them.
    struct S_TQueueSizes
    {
        int m_add = 0;
        int m_confirm = 0;
        int m_retry = 0;
        int m_delayed = 0;
        int m_delete = 0;
        int m_announce = 0;
        int m_removal = 0;
        int Total() const { return m_add + m_confirm + m_retry + m_delayed + m_delete + m_announce + m_removal; }
    };
    // Tunable values of the queues.
    struct S_TConfig
    {
        qint64 m_retrySeconds = 900;   // one failed request goes back to the add queue this often
        qint64 m_delayedMs = 5000;     // delayed requests leave this long after the last one
    };

    C_TContactManager() = default;
    virtual ~C_TContactManager();
    Q_DISABLE_COPY(C_TContactManager)

    // ---- the book --------------------------------------------------------------------------
    // Hands the list to the window once per login (core messages 8 and 40).
    void ContactsLoaded();
    // The logout: the book, the invitations, every queue and the room users' nicks.
    void Clear();
    // The back end's contact list: a new address only; false for one already there.
    bool AddContactRecord(const QString& address, const S_TContact& record);
    // Takes the address out of the book.
    void RemoveFromBook(const QString& address);

    bool IsContact(const QString& address) const { return m_contacts.contains(address); }
    quint64 GetContact(const QString& address) const;
    QString GetEmail(quint64 id) const;
    QString GetNickByEmail(const QString& address) const;
    QString GetNickById(quint64 id) const;
    qint32 GetContactStatus(quint64 id) const;
    S_TContact GetContactRecord(const QString& address) const;
    quint64 GetMyId() const;
    QHash<QString, S_TContact> GetContacts() const { return m_contacts; }
    QStringList GetInvitations() const { return m_invitations; }
    QMap<quint64, QString> GetUserNicks() const { return m_userNicks; }
    S_TQueueSizes GetQueueSizes() const;

    // A status for an id that is no contact starts a look-up of the invitations, once per
    // id, without waiting: the answers apply the latest status the id received meanwhile.
    void SetContactStatus(quint64 id, qint32 status);
    // Ids whose invitation look-up runs or waits its turn.
    int GetPendingLookups() const { return int(m_lookupOrder.size()); }
    void SetContactId(const QString& address, quint64 id);
    // The connection was lost: every contact neither pending nor offline goes offline.
    void SetAllContactsOffline();
    void SetUserNick(quint64 id, const QString& nick) { m_userNicks.insert(id, nick); }
    bool RemoveInvite(const QString& address);
    void WebcamClicked(quint64 userId);
    void ContactClicked(const QString& address);

    bool IsEnabled() const { return m_enabled; }
    // The contact-server join enables the book again after a logout.
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // ---- friendship requests -----------------------------------------------------------
    void AddContact(const QString& address);
    void AcceptInvitation(const QString& address);
    void AddContactDelayed(const QString& address);
    void Invite(const QString& address, const QString& message);
    void SetContactNick(const QString& address, const QString& nick);
    void RemoveContact(const QString& address);
    void Validate(const QString& address);
    // One step per queue; the core tick calls it while the contact server is logged.
    void Update();
    void SendAddContact(const QString& address);

private:
    void RequestFriendship(const QString& address, bool pending, bool blocked);
    void ConfirmFriendship(const QString& address, bool pending, bool blocked);
    // What both requests do with the back end's answer.
    void OnFriendshipAnswer(int result, const QString& address, bool pending, bool blocked, const QString& nick,
                            const QString& idText);
    static S_TContact QueueEntry(const QString& address, bool pending, bool blocked);
    // The invitation look-ups, from the index-th address of the first queued id's copy of
    // the invitations: one id at a time, one question in flight.
    void LookUpInvitations(QStringList addresses, int index);
    // The back end named the invited address a user: a contact when it is the id.
    void ApplyInvitationAnswer(quint64 id, const QString& address, const QString& nick, const QString& idText);
    QString ConfiguredNick(const QString& address, const QString& nick) const;

    QHash<QString, S_TContact> m_contacts;  // by address, as received
    QStringList m_invitations;              // mirrored in "NB_INVITE" and "INVITE_<n>"
    QList<S_TContact> m_addQueue;
    QList<S_TContact> m_confirmQueue;
    QList<S_TContact> m_retryQueue;
    QList<S_TContact> m_delayedQueue;
    QStringList m_deleteQueue;
    QStringList m_announceQueue;
    QStringList m_removalQueue;
    QMap<quint64, QString> m_userNicks;
    // The invitation look-ups: ids in arrival order, the latest status of each, and the
    // invited addresses the back end named as users (address: nick, id text), which a later
    // look-up does not ask again. A logout drops them all and the answers still on the way.
    QList<quint64> m_lookupOrder;
    QHash<quint64, qint32> m_lookupStatus;
    QHash<QString, QPair<QString, QString>> m_invitedUsers;
    bool m_lookupRunning = false;
    quint64 m_lookupGeneration = 0;
    // Answers that arrive after the book went find no token.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_enabled = true;
    bool m_loaded = false;
    quint32 m_lastRetrySeconds = 0;  // seconds since the epoch; 0 before the first Update
    qint64 m_lastDelayedMs = 0;      // ms since the epoch
    S_TConfig m_config;
};
