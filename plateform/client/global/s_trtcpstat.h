#pragma once
#include "s_tfieldmessage.h"

// RTCP statistics (type 131) about one remote source; the header's sender id names it.
class S_TRtcpStat : public S_TFieldMessage<S_TRtcpStat>
{
public:
    static constexpr quint16 kType = 131;

    S_TRtcpStat();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U8("fraction_lost", m_fractionLost);
        v.U32("m_cumulative_lost", m_cumulative_lost);
        v.U32("highest_counter", m_highestCounter);
        v.U32("m_jitter", m_jitter);
    }

    quint8 m_fractionLost = 0;        // RTCP fraction of lost packets, 0 to 255
    quint32 m_cumulative_lost = 0;    // RTCP cumulative number of lost packets
    quint32 m_highestCounter = 0;     // highest media counter received on the channel
    quint32 m_jitter = 0;             // RTCP interarrival jitter
};
