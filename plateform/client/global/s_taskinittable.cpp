/*
 * Registers type 116, a message with nothing after its header, and logs it as a fixed word.
 */
#include "s_taskinittable.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(116, S_TAskInitTable);

S_TAskInitTable::S_TAskInitTable() : S_TMessage(kType) {}

QString S_TAskInitTable::ToString() const
{
    return QStringLiteral("ASK_INIT_TABLE");
}
