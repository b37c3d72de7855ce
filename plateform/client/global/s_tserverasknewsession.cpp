/*
 * Registers type 39 and builds its log line, which shows both ids in hexadecimal and only the byte
 * count of the payload.
 */
#include "s_tserverasknewsession.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(39, S_TServerAskNewSession);

S_TServerAskNewSession::S_TServerAskNewSession() : S_TFieldMessage(kType)
{
}

QString S_TServerAskNewSession::ToString() const
{
    return QStringLiteral("SERVER_ASK_NEW_SESSION ")
           + MessageField("m_room_ID", MessageHexId(m_room_ID))
           + MessageField("m_session_ID", MessageHexId(m_session_ID))
           + MessageField("m_data", int(m_data.size()));
}
