/*
 * Registers the maker for code 200 and formats the log text, with the session id in hexadecimal
 * and the value in decimal.
 */
#include "s_tudpkeepalive.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(200, S_TUdpKeepAlive);

S_TUdpKeepAlive::S_TUdpKeepAlive() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TUdpKeepAlive::ToString() const
{
    return QStringLiteral("UDP_KEEP_ALIVE ")
           + MessageField("m_sessionId", MessageHexId(m_sessionId))
           + MessageField("m_value", int(m_value));
}
