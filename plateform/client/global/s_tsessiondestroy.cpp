/*
 * Registers type 66 and logs its session id in hexadecimal.
 */
#include "s_tsessiondestroy.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(66, S_TSessionDestroy);

S_TSessionDestroy::S_TSessionDestroy() : S_TFieldMessage(kType)
{
    // The id has a fixed width, so this size stays valid.
    m_size = GetSize();
}

QString S_TSessionDestroy::ToString() const
{
    return QStringLiteral("SESSION_DESTROY ")
           + MessageField("session_id", MessageHexId(session_id));
}
