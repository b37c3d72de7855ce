#include "s_taskupdateitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(112, S_TAskUpdateItem);

S_TAskUpdateItem::S_TAskUpdateItem() : S_TAskUpdateItem(kType) {}

S_TAskUpdateItem::S_TAskUpdateItem(quint16 code) : S_TBuffMessage(code, false) {}

quint32 S_TAskUpdateItem::GetSize() const
{
    return S_TBuffMessage::GetSize() + 4;
}

QString S_TAskUpdateItem::ToString() const
{
    return QStringLiteral("ASK_UPDATE_ITEM") + BuffText() + MessageField("m_itemID", uint(m_itemID));
}

int S_TAskUpdateItem::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    r.U32(m_itemID);
    return r.Result();
}

int S_TAskUpdateItem::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    w.U32(m_itemID);
    return w.Result();
}

void S_TAskUpdateItem::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage::CopyTo(other);
    if (S_TAskUpdateItem* target = dynamic_cast<S_TAskUpdateItem*>(other)) target->m_itemID = m_itemID;
}
