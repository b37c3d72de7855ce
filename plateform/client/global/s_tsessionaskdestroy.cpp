/*
 * Registers type 65 and logs the session id in hexadecimal and the info code as text.
 */
#include "s_tsessionaskdestroy.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tresulttext.h"

TREGISTER_MESSAGE(65, S_TSessionAskDestroy);

S_TSessionAskDestroy::S_TSessionAskDestroy() : S_TFieldMessage(kType)
{
    // Runs after the base constructor and the members' own initialisation.
    m_size = GetSize();
}

QString S_TSessionAskDestroy::ToString() const
{
    return QStringLiteral("SESSION_ASK_DESTROY ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("m_info", ProtocolInfoToString(int(m_info)));
}
