/*
 * Registers one class under codes 114 and 142, which share a body of one item id.
 */
#include "s_taskremoveitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE_CODE(114, S_TAskRemoveItem);
TREGISTER_MESSAGE_CODE(142, S_TAskRemoveItem);

S_TAskRemoveItem::S_TAskRemoveItem(quint16 code) : S_TFieldMessage(code)
{
    m_size = GetSize();
}

QString S_TAskRemoveItem::ToString() const
{
    // The code held by the message picks the name: 142 logs as REMOVE_RES, any other code as
    // REMOVE_ITEM.
    const QString name = GetType() == kResourceType ? QStringLiteral("REMOVE_RES ") : QStringLiteral("REMOVE_ITEM ");
    return name + MessageField("m_itemID", uint(m_itemID));
}
