#include "s_trtcpstat.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(131, S_TRtcpStat);

S_TRtcpStat::S_TRtcpStat() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TRtcpStat::ToString() const
{
    return QStringLiteral("RTCP_STAT m_cumulative_lost(") + QString::number(m_cumulative_lost)
           + QStringLiteral(") m_jitter(") + QString::number(m_jitter) + QStringLiteral(") ");
}

int S_TRtcpStat::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U8(m_fractionLost);
    r.U32(m_cumulative_lost);
    r.U32(m_highestCounter);
    r.U32(m_jitter);
    return r.Result();
}

int S_TRtcpStat::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U8(m_fractionLost);
    w.U32(m_cumulative_lost);
    w.U32(m_highestCounter);
    w.U32(m_jitter);
    return w.Result();
}

void S_TRtcpStat::CopyTo(S_TMessage* other) const
{
    S_TRtcpStat* copy = dynamic_cast<S_TRtcpStat*>(other);
    if (!copy) return;
    copy->m_fractionLost = m_fractionLost;
    copy->m_cumulative_lost = m_cumulative_lost;
    copy->m_highestCounter = m_highestCounter;
    copy->m_jitter = m_jitter;
}
