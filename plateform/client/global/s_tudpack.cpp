/*
 * Registers the maker for code 201 during static initialisation and formats the one-field log
 * text.
 */
#include "s_tudpack.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(201, S_TUdpAck);

S_TUdpAck::S_TUdpAck() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TUdpAck::ToString() const
{
    return QStringLiteral("UDP_ACK ")
           + MessageField("m_value", int(m_value));
}
