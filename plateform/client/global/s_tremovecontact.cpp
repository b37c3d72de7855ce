#include "s_tremovecontact.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(12, S_TRemoveContact);

S_TRemoveContact::S_TRemoveContact() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TRemoveContact::ToString() const
{
    return QStringLiteral("REMOVE_CONTACT 0x") + QString::number(m_contactId, 16);
}

int S_TRemoveContact::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_contactId);
    return r.Result();
}

int S_TRemoveContact::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U64(m_contactId);
    return w.Result();
}

void S_TRemoveContact::CopyTo(S_TMessage* other) const
{
    if (S_TRemoveContact* copy = dynamic_cast<S_TRemoveContact*>(other)) copy->m_contactId = m_contactId;
}
