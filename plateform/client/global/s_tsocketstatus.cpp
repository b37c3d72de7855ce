/*
 * Registers type 71 and builds its log line in GetStatusText, with the address turned into text by
 * IPv4ToString.
 */
#include "s_tsocketstatus.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tsystemutils.h"

TREGISTER_MESSAGE(71, S_TSocketStatus);

S_TSocketStatus::S_TSocketStatus() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TSocketStatus::ToString() const
{
    // GetStatusText is virtual, so a subclass that overrides it changes this text as well.
    return GetStatusText();
}

QString S_TSocketStatus::GetStatusText() const
{
    return QStringLiteral("SOCKET_STATUS ")
           + MessageField("socket_status", int(socket_status))
           + MessageField("socket_ipv4", IPv4ToString(socket_ipv4))
           + MessageField("socket_port", int(socket_port))
           + MessageField("m_value", MessageHexId(m_value));
}
