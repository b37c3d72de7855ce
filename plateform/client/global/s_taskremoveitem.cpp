#include "s_taskremoveitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE_CODE(114, S_TAskRemoveItem);
TREGISTER_MESSAGE_CODE(142, S_TAskRemoveItem);

S_TAskRemoveItem::S_TAskRemoveItem(quint16 code) : S_TMessage(code)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TAskRemoveItem::ToString() const
{
    const QString name = GetType() == kResourceType ? QStringLiteral("REMOVE_RES ") : QStringLiteral("REMOVE_ITEM ");
    return name + MessageField("m_itemID", uint(m_itemID));
}

int S_TAskRemoveItem::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_itemID);
    return r.Result();
}

int S_TAskRemoveItem::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_itemID);
    return w.Result();
}

void S_TAskRemoveItem::CopyTo(S_TMessage* other) const
{
    if (S_TAskRemoveItem* target = dynamic_cast<S_TAskRemoveItem*>(other)) target->m_itemID = m_itemID;
}
