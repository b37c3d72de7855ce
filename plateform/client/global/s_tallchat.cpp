/*
 * Registers type 121 as a byte array with a u32 length; the log text gives the array's size, not
 * its content.
 */
#include "s_tallchat.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(121, S_TAllChat);

S_TAllChat::S_TAllChat() : S_TBuffMessage(kType, true) {}

QString S_TAllChat::ToString() const
{
    return QStringLiteral("ALL_CHAT") + BuffText();
}
