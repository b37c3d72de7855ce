/*
 * Registers type 40 and builds its log line, which shows both ids in hexadecimal, the result as a
 * bare number and the payload by its byte count.
 */
#include "s_tserverretnewsession.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(40, S_TServerRetNewSession);

S_TServerRetNewSession::S_TServerRetNewSession() : S_TFieldMessage(kType)
{
}

QString S_TServerRetNewSession::ToString() const
{
    return QStringLiteral("SERVER_RET_NEW_SESSION ")
           + MessageField("m_room_ID", MessageHexId(m_room_ID))
           + MessageField("m_session_ID", MessageHexId(m_session_ID))
           + MessageField("result", int(result))
           + MessageField("m_data", int(m_data.size()));
}
