#include "s_taddcontact.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(11, S_TAddContact);

S_TAddContact::S_TAddContact() : S_TMessage(kType) {}

quint32 S_TAddContact::GetSize() const
{
    return kHeaderSize + 8 + quint32(StringFieldSize(m_address)) + 2;
}

QString S_TAddContact::ToString() const
{
    return QStringLiteral("ADD_CONTACT 0x") + QString::number(m_contactId, 16) + QStringLiteral(" ") + m_address;
}

int S_TAddContact::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_contactId);
    r.String(m_address);
    r.Bool(m_pending);
    r.Bool(m_blocked);
    return r.Result();
}

int S_TAddContact::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U64(m_contactId);
    w.String(m_address);
    w.Bool(m_pending);
    w.Bool(m_blocked);
    return w.Result();
}

void S_TAddContact::CopyTo(S_TMessage* other) const
{
    S_TAddContact* copy = dynamic_cast<S_TAddContact*>(other);
    if (!copy) return;
    copy->m_contactId = m_contactId;
    copy->m_address = m_address;
    copy->m_pending = m_pending;
    copy->m_blocked = m_blocked;
}
