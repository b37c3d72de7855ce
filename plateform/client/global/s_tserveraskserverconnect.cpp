/*
 * Registers type 41 and builds its log line, where the address and port appear in plain form and
 * the token goes through MaskToken.
 */
#include "s_tserveraskserverconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(41, S_TServerAskServerConnect);

S_TServerAskServerConnect::S_TServerAskServerConnect() : S_TFieldMessage(kType)
{
}

QString S_TServerAskServerConnect::ToString() const
{
    return QStringLiteral("SERVER_ASK_SERVER_CONNECT ")
           + MessageField("m_tokenBO", MaskToken(m_tokenBO))
           + MessageField("m_ip", m_ip)
           + MessageField("m_port", int(m_port));
}
