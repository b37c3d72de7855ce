/*
 * Registers type 38 and logs its session id in hexadecimal.
 */
#include "s_tserverremovesession.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(38, S_TServerRemoveSession);

S_TServerRemoveSession::S_TServerRemoveSession() : S_TFieldMessage(kType)
{
    // The only field has a fixed width, so this size holds for any id.
    m_size = GetSize();
}

QString S_TServerRemoveSession::ToString() const
{
    return QStringLiteral("SERVER_REMOVE_SESSION ")
           + MessageField("m_session_ID", MessageHexId(m_session_ID));
}
