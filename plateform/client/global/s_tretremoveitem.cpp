#include "s_tretremoveitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE_CODE(115, S_TRetRemoveItem);
TREGISTER_MESSAGE_CODE(143, S_TRetRemoveItem);

S_TRetRemoveItem::S_TRetRemoveItem(quint16 code) : S_TMessage(code)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TRetRemoveItem::ToString() const
{
    return QStringLiteral("ASK_REMOVE_ITEM ") + MessageField("m_itemID", uint(m_itemID));
}

int S_TRetRemoveItem::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_itemID);
    return r.Result();
}

int S_TRetRemoveItem::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_itemID);
    return w.Result();
}

void S_TRetRemoveItem::CopyTo(S_TMessage* other) const
{
    if (S_TRetRemoveItem* target = dynamic_cast<S_TRetRemoveItem*>(other)) target->m_itemID = m_itemID;
}
