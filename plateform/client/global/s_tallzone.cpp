/*
 * Registers type 120 as a byte array with a u32 length, logged by its size alone.
 */
#include "s_tallzone.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(120, S_TAllZone);

S_TAllZone::S_TAllZone() : S_TBuffMessage(kType, true) {}

QString S_TAllZone::ToString() const
{
    return QStringLiteral("ALL_ZONE") + BuffText();
}
