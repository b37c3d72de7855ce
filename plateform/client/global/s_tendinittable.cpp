/*
 * Registers type 119, a bare signal whose code is its whole content, logged as a fixed word.
 */
#include "s_tendinittable.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(119, S_TEndInitTable);

S_TEndInitTable::S_TEndInitTable() : S_TMessage(kType) {}

QString S_TEndInitTable::ToString() const
{
    return QStringLiteral("END_INIT_TABLE");
}
