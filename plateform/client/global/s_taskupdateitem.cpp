/*
 * Registers type 112, whose body is a byte array followed by an item id.
 */
#include "s_taskupdateitem.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(112, S_TAskUpdateItem);

S_TAskUpdateItem::S_TAskUpdateItem() : S_TAskUpdateItem(kType) {}

// The arguments reach S_TBuffMessage through the inherited constructor; false selects the u16
// length.
S_TAskUpdateItem::S_TAskUpdateItem(quint16 code) : S_TFieldMessage(code, false) {}

QString S_TAskUpdateItem::ToString() const
{
    return QStringLiteral("ASK_UPDATE_ITEM") + BuffText() + MessageField("m_itemID", uint(m_itemID));
}
