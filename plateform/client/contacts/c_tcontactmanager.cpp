#include "c_tcontactmanager.h"

#include "c_tmain.h"
#include "c_tcalltrace.h"
#include "c_tnolube.h"
#include "tlog.h"

C_TContactManager::~C_TContactManager()
{
    TSTANDIN(QStringLiteral("C_TContactManager::~C_TContactManager"));
}

bool C_TContactManager::IsContact(const QString& email) const
{
    if (m_contacts.contains(email)) return true;
    for (const S_TContact& contact : m_contacts)
        if (contact.m_email == email) return true;
    return false;
}

void C_TContactManager::AddContact(const QString& email)
{
    TSTANDIN(QStringLiteral("C_TContactManager::AddContact(%1)").arg(email));
    if (!IsContact(email) && !m_requestQueue.contains(email)) m_requestQueue.append(email);
    if (m_invitations.contains(email)) RemoveInvite(email);
}

void C_TContactManager::RemoveContact(const QString& email)
{
    TSTANDIN(QStringLiteral("C_TContactManager::RemoveContact(%1)").arg(email));
}

bool C_TContactManager::RemoveInvite(const QString& text)
{
    TTRACE(QStringLiteral("C_TContactManager::RemoveInvite(%1)").arg(text));
    const int before = m_invitations.size();
    if (m_invitations.removeAll(text) == 0) return false;

    if (C_TMain* main = C_TMain::Get()) {
        for (int i = 0; i < m_invitations.size(); ++i)
            main->SetConfString(QStringLiteral("INVITE_") + QString::number(i + 1), m_invitations[i]);
        // The keys past the shortened list would otherwise still name removed invitations.
        for (int i = m_invitations.size(); i < before; ++i)
            main->RemoveConf(QStringLiteral("INVITE_") + QString::number(i + 1));
        main->SetConfString(QStringLiteral("NB_INVITE"), QString::number(m_invitations.size()));
    }
    return true;
}

void C_TContactManager::QueueConfirmation(const QString& email)
{
    TSTANDIN(QStringLiteral("C_TContactManager::QueueConfirmation(%1)").arg(email));
    if (!m_confirmQueue.contains(email)) m_confirmQueue.append(email);
}

void C_TContactManager::ContactsLoaded()
{
    TSTANDIN(QStringLiteral("C_TContactManager::ContactsLoaded"));
    TLOG1(QStringLiteral("ContactsLoaded - GO"));
    TLOG1(QStringLiteral("ContactsLoaded - END"));
}

void C_TContactManager::ClearAll()
{
    TSTANDIN(QStringLiteral("C_TContactManager::ClearAll"));
    m_contacts.clear();
    m_invitations.clear();
    m_confirmQueue.clear();
    m_requestQueue.clear();
    m_texts.clear();
    m_connected = false;
}

QString C_TContactManager::GetNickById(quint64 userId) const
{
    if (C_TNoluBE* backEnd = C_TNoluBE::Get())
        if (userId != 0 && backEnd->GetUserKeyValue() == userId) return backEnd->GetNickname();
    for (const S_TContact& contact : m_contacts)
        if (contact.m_contactId == userId && userId != 0) return contact.m_nickname;
    const auto nick = m_nicks.constFind(userId);
    if (nick != m_nicks.constEnd()) return nick.value();
    return QStringLiteral("Inconnu");
}

void C_TContactManager::AddContactDelayed(const QString& text)
{
    TTRACE(QStringLiteral("C_TContactManager::AddContactDelayed(%1)").arg(text));
    if (text.isEmpty() || IsContact(text) || m_delayedContacts.contains(text)) return;
    m_delayedContacts.append(text);
}
