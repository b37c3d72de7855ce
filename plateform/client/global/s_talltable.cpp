/*
 * Registers type 117 as a byte array with a u32 length, and logs only how long that array is.
 */
#include "s_talltable.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(117, S_TAllTable);

S_TAllTable::S_TAllTable() : S_TBuffMessage(kType, true) {}

QString S_TAllTable::ToString() const
{
    return QStringLiteral("ALL_TABLE") + BuffText();
}
