/*
 * Registers the statistics message; the log shows two of its four fields, leaving out
 * m_fractionLost and m_highestCounter.
 */
#include "s_trtcpstat.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(131, S_TRtcpStat);

S_TRtcpStat::S_TRtcpStat() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TRtcpStat::ToString() const
{
    return QStringLiteral("RTCP_STAT m_cumulative_lost(") + QString::number(m_cumulative_lost)
           + QStringLiteral(") m_jitter(") + QString::number(m_jitter) + QStringLiteral(") ");
}
