/*
 * Registers the item update and logs its array, then its id.
 */
#include "s_tretupdateitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(113, S_TRetUpdateItem);

// Delegates so that both codes are set up by the same constructor.
S_TRetUpdateItem::S_TRetUpdateItem() : S_TRetUpdateItem(kType) {}

S_TRetUpdateItem::S_TRetUpdateItem(quint16 code) : S_TFieldMessage(code, false) {}

QString S_TRetUpdateItem::ToString() const
{
    return QStringLiteral("RET_UPDATE_ITEM") + BuffText() + MessageField("m_itemID", uint(m_itemID));
}
