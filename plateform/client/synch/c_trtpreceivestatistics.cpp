/*
 * Counts received packets per remote stream and turns the counts into periodic reports. AddPacket
 * creates a stream's record on its first packet and feeds sequence number, timestamp and arrival
 * time to that record's calculator. SendReports later reads the calculator, sends the result over
 * the connection and hands loss and jitter to the observer. The highest packet counter is shared
 * by the streams and goes into each report.
 */
#include "c_trtpreceivestatistics.h"

#include "c_tclock.h"
#include "c_tnetworkobserver.h"
#include "i_tmessagesender.h"
#include "s_trtcpstat.h"
#include "s_trtpheader.h"

C_TRtpReceiveStatistics::C_TRtpReceiveStatistics(I_TMessageSender* connection, C_TNetworkObserver* observer)
    : m_connection(connection), m_observer(observer)
{
}

C_TRtpReceiveStatistics::~C_TRtpReceiveStatistics()
{
    Clear();
}

void C_TRtpReceiveStatistics::AddPacket(const S_TRtpHeader& header, quint32 arrival, quint32 counter)
{
    auto found = m_streams.find(header.m_ssrc);
    if (found == m_streams.end()) {
        S_TStream stream;
        stream.m_statistics = std::make_unique<C_TRtpStreamStatistics>();
        stream.m_reportTime = C_TClock::MonotonicMs();
        found = m_streams.emplace(header.m_ssrc, std::move(stream)).first;
    }
    S_TStream& stream = found->second;
    if (!stream.m_started) {
        stream.m_statistics->Start(header.m_sequenceNumber);
        stream.m_started = true;
    }
    // Not read here: a reading restarts the fraction-lost interval, so each report must
    // cover the whole period since the previous one.
    stream.m_statistics->Update(header.m_sequenceNumber, header.m_timestamp, arrival);
    if (counter > m_highestCounter) m_highestCounter = counter;
}

void C_TRtpReceiveStatistics::SendReports()
{
    if (m_streams.empty()) return;
    const qint64 now = C_TClock::MonotonicMs();
    for (auto& [ssrc, stream] : m_streams) {
        if (now - stream.m_reportTime <= kReportPeriodMs) continue;
        // Set to the current time instead of being advanced by one period, so a late call sends
        // one report and no burst of catch-up reports.
        stream.m_reportTime = now;
        if (!stream.m_statistics) continue;
        const C_TRtpStreamStatistics::S_TReport report = stream.m_statistics->Read();
        S_TRtcpStat stat;
        stat.m_senderId = ssrc;
        stat.m_fractionLost = report.m_fractionLost;
        stat.m_cumulative_lost = report.m_cumulativeLost;
        stat.m_highestCounter = m_highestCounter;
        stat.m_jitter = report.m_jitter;
        if (m_connection) m_connection->TSendMessage(&stat);
        if (m_observer) {
            // The fraction is out of 255 and the observer gets a percentage: 51 becomes 51 * 100 /
            // 255 = 20.
            m_observer->SetLossDown(static_cast<float>(report.m_fractionLost) * 100.0f / 255.0f);
            m_observer->SetJitterDown(static_cast<qint32>(report.m_jitter));
        }
    }
}

void C_TRtpReceiveStatistics::RemoveStream(quint32 ssrc)
{
    m_streams.erase(ssrc);
}

void C_TRtpReceiveStatistics::Clear()
{
    // Only the streams go; m_highestCounter keeps its value.
    m_streams.clear();
}

const C_TRtpStreamStatistics* C_TRtpReceiveStatistics::GetStream(quint32 ssrc) const
{
    const auto found = m_streams.find(ssrc);
    return found == m_streams.end() ? nullptr : found->second.m_statistics.get();
}
