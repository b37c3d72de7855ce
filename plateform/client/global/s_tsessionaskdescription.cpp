/*
 * Registers type 59 and logs its session id in hexadecimal.
 */
#include "s_tsessionaskdescription.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(59, S_TSessionAskDescription);

S_TSessionAskDescription::S_TSessionAskDescription() : S_TFieldMessage(kType)
{
    // The size does not depend on the id's value, so it can be set here.
    m_size = GetSize();
}

QString S_TSessionAskDescription::ToString() const
{
    return QStringLiteral("SESSION_ASK_DESCRIPTION ")
           + MessageField("session_id", MessageHexId(session_id));
}
