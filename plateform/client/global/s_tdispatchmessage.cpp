/*
 * Registers type 100, whose byte array is followed by the kind and the zone; the log text leaves
 * out the zone.
 */
#include "s_tdispatchmessage.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(100, S_TDispatchMessage);

// true selects the u32 length for the array.
S_TDispatchMessage::S_TDispatchMessage() : S_TFieldMessage(kType, true) {}

QString S_TDispatchMessage::ToString() const
{
    return QStringLiteral("DISPATCH_MESSAGE") + BuffText() + MessageField("m_messageID", uint(m_messageID));
}
