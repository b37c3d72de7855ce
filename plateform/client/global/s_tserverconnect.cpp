/*
 * Registers type 43 and builds its log line, with the token masked and the error id turned into
 * text by ProtocolInfoToString.
 */
#include "s_tserverconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tresulttext.h"

TREGISTER_MESSAGE(43, S_TServerConnect);

S_TServerConnect::S_TServerConnect() : S_TFieldMessage(kType)
{
}

QString S_TServerConnect::ToString() const
{
    return QStringLiteral("SERVER_CONNECT ")
           + MessageField("m_authorization", MaskToken(m_authorization))
           + MessageField("m_error_id", ProtocolInfoToString(int(m_error_id)));
}
