#include "s_tretrelease.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(106, S_TRetRelease);

S_TRetRelease::S_TRetRelease() : S_TBuffMessage(kType, false) {}

quint32 S_TRetRelease::GetSize() const
{
    return S_TBuffMessage::GetSize() + 4;
}

QString S_TRetRelease::ToString() const
{
    return QStringLiteral("RET_RELEASE") + BuffText() + MessageField("m_itemID", uint(m_itemID));
}

int S_TRetRelease::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    r.U32(m_itemID);
    return r.Result();
}

int S_TRetRelease::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    w.U32(m_itemID);
    return w.Result();
}

void S_TRetRelease::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage::CopyTo(other);
    if (S_TRetRelease* target = dynamic_cast<S_TRetRelease*>(other)) target->m_itemID = m_itemID;
}
