/*
 * One class serves codes 111 and 141; the constructor's code tells them apart, the log text does
 * not.
 */
#include "s_tretadditem.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE_CODE(111, S_TRetAddItem);
TREGISTER_MESSAGE_CODE(141, S_TRetAddItem);

S_TRetAddItem::S_TRetAddItem(quint16 code) : S_TBuffMessage(code, false) {}

QString S_TRetAddItem::ToString() const
{
    return QStringLiteral("RET_ADD_ITEM") + BuffText();
}
