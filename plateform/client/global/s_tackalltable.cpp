/*
 * Registers message type 118, which has no body, and names it as text.
 */
#include "s_tackalltable.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(118, S_TAckAllTable);

S_TAckAllTable::S_TAckAllTable() : S_TMessage(kType) {}

QString S_TAckAllTable::ToString() const
{
    return QStringLiteral("ACK_ALL_TABLE");
}
