/*
 * Registers type 82 and logs the user id in hexadecimal.
 */
#include "s_tsessionkick.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(82, S_TSessionKick);

S_TSessionKick::S_TSessionKick() : S_TFieldMessage(kType)
{
    // The id has a fixed width, so this size stays valid.
    m_size = GetSize();
}

QString S_TSessionKick::ToString() const
{
    return QStringLiteral("SESSION_KICK_BY_MASTER ")
           + MessageField("m_uidToKick", MessageHexId(m_uidToKick));
}
