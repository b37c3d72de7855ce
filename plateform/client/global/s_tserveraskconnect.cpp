/*
 * Registers type 42 and builds its log line: both tokens go through MaskToken and the room
 * password through MaskPassword, so none of the three is handed to MessageField directly.
 */
#include "s_tserveraskconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(42, S_TServerAskConnect);

S_TServerAskConnect::S_TServerAskConnect() : S_TFieldMessage(kType)
{
}

QString S_TServerAskConnect::ToString() const
{
    return QStringLiteral("SERVER_ASK_CONNECT ")
           + MessageField("m_tokenBO", MaskToken(m_tokenBO))
           + MessageField("m_authorization", MaskToken(m_authorization))
           + MessageField("m_roomOpen", m_roomOpen)
           + MessageField("m_roomPwdLock", m_roomPwdLock)
           + MessageField("m_roomPassword", MaskPassword(m_roomPassword));
}
