/*
 * Registers type 63 and logs the session id in hexadecimal and the info code as text.
 */
#include "s_tsessionaskdisconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tresulttext.h"

TREGISTER_MESSAGE(63, S_TSessionAskDisconnect);

S_TSessionAskDisconnect::S_TSessionAskDisconnect() : S_TFieldMessage(kType)
{
    // Both fields have a fixed width, so later assignments leave this size valid.
    m_size = GetSize();
}

QString S_TSessionAskDisconnect::ToString() const
{
    return QStringLiteral("SESSION_ASK_DISCONNECT ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("m_info", ProtocolInfoToString(int(m_info)));
}
