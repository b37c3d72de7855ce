#include "s_tretupdateitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(113, S_TRetUpdateItem);

S_TRetUpdateItem::S_TRetUpdateItem() : S_TRetUpdateItem(kType) {}

S_TRetUpdateItem::S_TRetUpdateItem(quint16 code) : S_TBuffMessage(code, false) {}

quint32 S_TRetUpdateItem::GetSize() const
{
    return S_TBuffMessage::GetSize() + 4;
}

QString S_TRetUpdateItem::ToString() const
{
    return QStringLiteral("RET_UPDATE_ITEM") + BuffText() + MessageField("m_itemID", uint(m_itemID));
}

int S_TRetUpdateItem::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    r.U32(m_itemID);
    return r.Result();
}

int S_TRetUpdateItem::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    w.U32(m_itemID);
    return w.Result();
}

void S_TRetUpdateItem::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage::CopyTo(other);
    if (S_TRetUpdateItem* target = dynamic_cast<S_TRetUpdateItem*>(other)) target->m_itemID = m_itemID;
}
