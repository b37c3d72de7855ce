#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The user's contacts, pending invitations and friendship queues. The body is a stand-in
// until contacts are built: it keeps the lists, keeps the invitation keys of the
// configuration in step, and records its calls in the call trace.
class C_TContactManager
{
public:
    Q_DISABLE_COPY(C_TContactManager)
    struct S_TContact
    {
        quint64 m_contactId = 0;
        QString m_email;
        QString m_nickname;
        qint32 m_status = 0;  // 2 offline
        bool m_pending = false;
        bool m_blacklisted = false;
        bool m_third = false;
    };

    C_TContactManager() = default;
    ~C_TContactManager();

    bool IsContact(const QString& email) const;
    // Queues a friendship request when the address is not a contact yet, then drops a
    // matching invitation.
    void AddContact(const QString& email);
    void RemoveContact(const QString& email);
    // Drops the text from the invitations when it is there and rewrites "INVITE_1" ..
    // "INVITE_n" and "NB_INVITE" (not saved); whether it was there.
    bool RemoveInvite(const QString& text);
    // Queues a friendship confirmation, once per address.
    void QueueConfirmation(const QString& email);
    // Counted, not traced: it runs in every step while the contact server is joined.
    void Update() { ++m_updateCount; }
    int GetUpdateCount() const { return m_updateCount; }
    // Rebuilds the lists after the back end's contact list arrived; logs "ContactsLoaded - GO"
    // and "ContactsLoaded - END".
    void ContactsLoaded();
    // The logout: contacts, invitations, request queues, texts and the connected flag.
    void ClearAll();
    // The display name for an address; without a contact book, the address itself.
    QString GetNickByEmail(const QString& email) const { return email; }
    // The e-mail of the first contact (in address order) with that id; empty when none.
    QString GetEmail(quint64 contactId) const
    {
        for (const S_TContact& contact : m_contacts)
            if (contact.m_contactId == contactId) return contact.m_email;
        return QString();
    }

    // The display name of a user id: the own nickname for the own id, a contact's nickname,
    // the name the room learnt for the id, else "Inconnu".
    QString GetNickById(quint64 userId) const;
    // The room's names of the users it met, by user id.
    void SetNick(quint64 userId, const QString& name) { m_nicks.insert(userId, name); }
    QMap<quint64, QString> GetNicks() const { return m_nicks; }
    // Queues a contact request for a text not yet among the contacts (once); the contact
    // work sends it 5000 ms later. Recorded "C_TContactManager::AddContactDelayed(<text>)".
    void AddContactDelayed(const QString& text);
    QStringList GetDelayedContacts() const { return m_delayedContacts; }

    bool IsConnected() const { return m_connected; }
    void SetConnected(bool connected) { m_connected = connected; }

    QMap<QString, S_TContact> m_contacts;  // by e-mail
    QStringList m_invitations;             // "INVITE_1" .. "INVITE_n" of the configuration
    QStringList m_confirmQueue;
    QStringList m_requestQueue;

    QStringList m_texts;

private:
    QMap<quint64, QString> m_nicks;
    QStringList m_delayedContacts;
    int m_updateCount = 0;
    bool m_connected = false;
};
