#include "s_tnewuserdescription.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(67, S_TNewUserDescription);

S_TNewUserDescription::S_TNewUserDescription() : S_TMessage(kType)
{
}

quint32 S_TNewUserDescription::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(name.toUtf8().size()) + quint32(contact.toUtf8().size());
}

QString S_TNewUserDescription::ToString() const
{
    return QStringLiteral("NEW_USER_DESCRIPTION ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("m_user_ids", MessageHexId(m_user_ids))
           + MessageField("name", name)
           + MessageField("contact", contact)
           + MessageField("slot", int(slot))
           + MessageField("m_rights", int(m_rights))
           + MessageField("m_user_bot", m_user_bot)
           + MessageField("m_user_is_device", m_user_is_device)
           + MessageField("m_user_guest", m_user_guest);
}

int S_TNewUserDescription::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    r.U64(m_user_ids);
    r.String(name);
    r.String(contact);
    r.U8(slot);
    r.U8(m_rights);
    r.Bool(m_user_bot);
    r.Bool(m_user_is_device);
    r.Bool(m_user_guest);
    return r.Result();
}

int S_TNewUserDescription::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    w.U64(m_user_ids);
    w.String(name);
    w.String(contact);
    w.U8(slot);
    w.U8(m_rights);
    w.Bool(m_user_bot);
    w.Bool(m_user_is_device);
    w.Bool(m_user_guest);
    return w.Result();
}

void S_TNewUserDescription::CopyTo(S_TMessage* other) const
{
    S_TNewUserDescription* copy = dynamic_cast<S_TNewUserDescription*>(other);
    if (!copy) return;
    copy->session_id = session_id;
    copy->m_user_ids = m_user_ids;
    copy->name = name;
    copy->contact = contact;
    copy->slot = slot;
    copy->m_rights = m_rights;
    copy->m_user_bot = m_user_bot;
    copy->m_user_is_device = m_user_is_device;
    copy->m_user_guest = m_user_guest;
}
