/*
 * Registers one class under codes 115 and 143; both log the same text, so the line does not tell
 * which code came.
 */
#include "s_tretremoveitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE_CODE(115, S_TRetRemoveItem);
TREGISTER_MESSAGE_CODE(143, S_TRetRemoveItem);

S_TRetRemoveItem::S_TRetRemoveItem(quint16 code) : S_TFieldMessage(code)
{
    m_size = GetSize();
}

QString S_TRetRemoveItem::ToString() const
{
    return QStringLiteral("ASK_REMOVE_ITEM ") + MessageField("m_itemID", uint(m_itemID));
}
