/*
 * Registers one class under codes 110 and 140; both share the item body and the same log name.
 */
#include "s_taskadditem.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE_CODE(110, S_TAskAddItem);
TREGISTER_MESSAGE_CODE(140, S_TAskAddItem);

S_TAskAddItem::S_TAskAddItem(quint16 code) : S_TItemMessage(code) {}

QString S_TAskAddItem::ToString() const
{
    return QStringLiteral("ASK_ADD_ITEM") + ItemText();
}
