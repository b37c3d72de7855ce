/*
 * Registers the round-trip probe and logs request and answer alike, told apart by m_ack. The line
 * leaves out m_sendTime and m_messageCount, though both travel in the body.
 */
#include "s_trtt.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(130, S_TRtt);

S_TRtt::S_TRtt() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TRtt::ToString() const
{
    return QStringLiteral("RTT") + QStringLiteral(" m_timeBetweenTwoMessage(") + QString::number(m_timeBetweenTwoMessage)
           + QStringLiteral(") m_packet_size(") + QString::number(m_packet_size) + QStringLiteral(") m_ack (")
           + (m_ack ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(") counter (")
           + QString::number(counter) + QStringLiteral(") ");
}
