// Field converters of the contact-server messages (10-14).
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "s_taddcontact.h"
#include "s_tcontactlist.h"
#include "s_tcontactmessage.h"
#include "s_tcontactstatus.h"
#include "s_tremovecontact.h"

using namespace ProbeFields;

namespace {

// ---- 10 CONTACT_LIST: three lists; lists out of step are kept, the writer sends count 0 ---

QJsonObject ContactListTo(const S_TMessage& message)
{
    const auto* m = As<S_TContactList>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("contact_ids"), U64List(m->m_contactIds));
    fields.insert(QStringLiteral("first_flags"), BoolList(m->m_firstFlags));
    fields.insert(QStringLiteral("second_flags"), BoolList(m->m_secondFlags));
    return fields;
}

bool ContactListFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TContactList>(message, error);
    if (!m || !OnlyKeys(fields, {"contact_ids", "first_flags", "second_flags"}, What(message), error)) return false;
    return List(fields, "contact_ids", m->m_contactIds, Probe::U64, error)
           && List(fields, "first_flags", m->m_firstFlags, Probe::Bool, error)
           && List(fields, "second_flags", m->m_secondFlags, Probe::Bool, error);
}

// ---- 11 ADD_CONTACT ----------------------------------------------------------------------

QJsonObject AddContactTo(const S_TMessage& message)
{
    const auto* m = As<S_TAddContact>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("contact_id"), Probe::U64(m->m_contactId));
    fields.insert(QStringLiteral("text"), m->m_address);
    fields.insert(QStringLiteral("pending"), m->m_pending);
    fields.insert(QStringLiteral("blocked"), m->m_blocked);
    return fields;
}

bool AddContactFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TAddContact>(message, error);
    if (!m || !OnlyKeys(fields, {"contact_id", "text", "pending", "blocked"}, What(message), error)) return false;
    return Probe::U64(fields, "contact_id", m->m_contactId, error) && Probe::Text(fields, "text", m->m_address, error)
           && Probe::Bool(fields, "pending", m->m_pending, error) && Probe::Bool(fields, "blocked", m->m_blocked, error);
}

// ---- 12 REMOVE_CONTACT -------------------------------------------------------------------

QJsonObject RemoveContactTo(const S_TMessage& message)
{
    const auto* m = As<S_TRemoveContact>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("contact_id"), Probe::U64(m->m_contactId));
    return fields;
}

bool RemoveContactFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TRemoveContact>(message, error);
    if (!m || !OnlyKeys(fields, {"contact_id"}, What(message), error)) return false;
    return Probe::U64(fields, "contact_id", m->m_contactId, error);
}

// ---- 13 CONTACT_STATUS -------------------------------------------------------------------

QJsonObject ContactStatusTo(const S_TMessage& message)
{
    const auto* m = As<S_TContactStatus>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("contact_id"), Probe::U64(m->m_contactId));
    fields.insert(QStringLiteral("status"), int(m->m_status));
    return fields;
}

bool ContactStatusFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TContactStatus>(message, error);
    if (!m || !OnlyKeys(fields, {"contact_id", "status"}, What(message), error)) return false;
    return Probe::U64(fields, "contact_id", m->m_contactId, error) && Probe::U8(fields, "status", m->m_status, error);
}

// ---- 14 CHAT_MESSAGE ---------------------------------------------------------------------

QJsonObject ChatMessageTo(const S_TMessage& message)
{
    const auto* m = As<S_TContactMessage>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("owner"), Probe::U64(m->m_owner));
    fields.insert(QStringLiteral("chat"), Probe::U64(m->m_chat));
    fields.insert(QStringLiteral("time"), Probe::U64(m->m_time));
    fields.insert(QStringLiteral("members"), U64List(m->m_members));
    fields.insert(QStringLiteral("text"), m->m_text);
    fields.insert(QStringLiteral("action"), int(m->m_action));
    return fields;
}

bool ChatMessageFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TContactMessage>(message, error);
    if (!m || !OnlyKeys(fields, {"owner", "chat", "time", "members", "text", "action"}, What(message), error)) return false;
    return Probe::U64(fields, "owner", m->m_owner, error) && Probe::U64(fields, "chat", m->m_chat, error)
           && Probe::U64(fields, "time", m->m_time, error) && List(fields, "members", m->m_members, Probe::U64, error)
           && Probe::Text(fields, "text", m->m_text, error) && Probe::U8(fields, "action", m->m_action, error);
}

}  // namespace

TREGISTER_PROBE(10, ContactListTo, ContactListFrom);
TREGISTER_PROBE(11, AddContactTo, AddContactFrom);
TREGISTER_PROBE(12, RemoveContactTo, RemoveContactFrom);
TREGISTER_PROBE(13, ContactStatusTo, ContactStatusFrom);
TREGISTER_PROBE(14, ChatMessageTo, ChatMessageFrom);
