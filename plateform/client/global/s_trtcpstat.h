#pragma once
#include "s_tmessage.h"

// RTCP statistics (type 131) about one remote source; the header's sender id names it.
class S_TRtcpStat : public S_TMessage
{
public:
    static constexpr quint16 kType = 131;
    static constexpr quint32 kBodySize = 13;

    S_TRtcpStat();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint8 m_fractionLost = 0;        // RTCP fraction of lost packets, 0 to 255
    quint32 m_cumulative_lost = 0;    // RTCP cumulative number of lost packets
    quint32 m_highestCounter = 0;     // highest media counter received on the channel
    quint32 m_jitter = 0;             // RTCP interarrival jitter
};
