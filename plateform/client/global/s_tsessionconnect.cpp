/*
 * Registers type 44 and logs the session id, the error as text and the slot as a number.
 */
#include "s_tsessionconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tresulttext.h"

TREGISTER_MESSAGE(44, S_TSessionConnect);

S_TSessionConnect::S_TSessionConnect() : S_TFieldMessage(kType)
{
    // All three fields have a fixed width, so the size is independent of their values.
    m_size = GetSize();
}

QString S_TSessionConnect::ToString() const
{
    return QStringLiteral("SESSION_CONNECT ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("error_id", ProtocolInfoToString(int(error_id)))
           + MessageField("slot_id", int(slot_id));
}
