// Reception statistics: the RFC 3550 figures of one stream, and the reports of a channel's
// streams every 2000 ms.
#include "c_tfakechannel.h"

#include "c_tnetworkobserver.h"
#include "c_trtpreceivestatistics.h"
#include "c_trtpstreamstatistics.h"
#include "c_ttestclock.h"
#include "s_trtcpstat.h"
#include "s_trtpheader.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>

namespace {

// Keeps what the statistics feed, as they feed it.
class C_TDownObserver final : public C_TNetworkObserver
{
public:
    void SetLossDown(float percent) override { m_lossDown << percent; }
    void SetJitterDown(qint32 value) override { m_jitterDown << value; }
    QList<float> m_lossDown;
    QList<qint32> m_jitterDown;
};

// Sets the three fields the statistics tests vary and leaves the rest of the header at its
// defaults.
S_TRtpHeader Header(quint32 ssrc, quint16 sequence, quint32 timestamp = 0)
{
    S_TRtpHeader header;
    header.m_ssrc = ssrc;
    header.m_sequenceNumber = sequence;
    header.m_timestamp = timestamp;
    return header;
}

// Picks the reports out of what the channel recorded, in sending order. The type is checked before
// the cast. The pointers are the channel's own, so they must not be used after its record is
// cleared.
QList<const S_TRtcpStat*> Reports(const C_TFakeChannel& channel)
{
    QList<const S_TRtcpStat*> out;
    for (const S_TMessage* m : channel.m_sent)
        if (m->GetType() == S_TRtcpStat::kType) out << static_cast<const S_TRtcpStat*>(m);
    return out;
}

// Feeds a stream the sequence numbers, one timestamp step apart, arriving in step.
void Feed(C_TRtpStreamStatistics& stream, const QList<int>& sequences)
{
    // The first number becomes the base for the expected count. A stream already started keeps its
    // base, so a test can call this again to continue the same stream.
    if (!stream.IsStarted() && !sequences.isEmpty()) stream.Start(static_cast<quint16>(sequences.first()));
    // Timestamp and arrival are the same value, so the transit time is always 0 and these packets
    // add no jitter.
    for (int s : sequences) stream.Update(static_cast<quint16>(s), static_cast<quint32>(s) * 960u, static_cast<quint32>(s) * 960u);
}

// Both ends are included: Range(1, 10) gives ten numbers, and Range(1, 10) + Range(12, 20) gives
// nineteen with 11 missing.
QList<int> Range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i) out << i;
    return out;
}

TEST(RtpStreamStatistics, CountsExpectedReceivedAndLostFromTheStartNumber)
{
    // The fraction is lost * 256 / expected, rounded down. One lost of 20 gives 256 / 20 = 12. In
    // the wrap with losses, 65530 to 0x10005 spans 12 numbers of which 8 arrive, so 4 * 256 / 12 =
    // 85. The duplicates bring 15 packets where 5 are expected, and the negative difference is
    // reported as 0.
    const struct {
        const char* name;
        QList<int> sequences;
        quint8 fraction;
        quint32 cumulative;
        quint32 extendedMax;
    } cases[] = {
        {"one gap in twenty", Range(1, 10) + Range(12, 20), 12, 1, 20},
        {"no loss", Range(100, 149), 0, 0, 149},
        {"a wrap keeps counting", Range(65530, 65535) + Range(0, 9), 0, 0, 0x10000 + 9},
        {"a wrap with losses", Range(65530, 65533) + Range(2, 5), 4 * 256 / 12, 4, 0x10000 + 5},
        {"duplicates never make the loss negative", Range(1, 5) + Range(1, 5) + Range(1, 5), 0, 0, 5},
        {"late packets are counted, not lost", {1, 2, 4, 3, 5}, 0, 0, 5},
        {"a stream started at 0", Range(0, 9), 0, 0, 9},
    };
    for (const auto& c : cases) {
        C_TRtpStreamStatistics stream;
        Feed(stream, c.sequences);
        const C_TRtpStreamStatistics::S_TReport report = stream.Read();
        EXPECT_EQ(report.m_fractionLost, c.fraction) << c.name;
        EXPECT_EQ(report.m_cumulativeLost, c.cumulative) << c.name;
        // The upper 16 bits count the wraps of the sequence number. After one wrap, sequence 9 is
        // reported as 0x10000 + 9.
        EXPECT_EQ(report.m_extendedHighestSeq, c.extendedMax) << c.name;
    }
}

TEST(RtpStreamStatistics, TheFractionCoversOnlyTheIntervalSinceTheLastReading)
{
    C_TRtpStreamStatistics stream;
    Feed(stream, Range(1, 10) + Range(12, 20));
    // Read() is more than a getter: it closes the current interval and opens the next. An extra
    // call here would change the fractions that follow.
    EXPECT_EQ(stream.Read().m_fractionLost, 12);
    Feed(stream, Range(21, 40));
    const auto second = stream.Read();
    EXPECT_EQ(second.m_fractionLost, 0);
    EXPECT_EQ(second.m_cumulativeLost, 1u);  // the cumulative count stays
    Feed(stream, {42, 44});                  // 2 of 4 lost
    // The highest number moves from 40 to 44, so 4 are expected and 2 arrive: 2 * 256 / 4 = 128.
    EXPECT_EQ(stream.Read().m_fractionLost, 128);
    // With no packet since the last reading, the expected count is 0. The result must be 0 instead
    // of a division by zero.
    EXPECT_EQ(stream.Read().m_fractionLost, 0);  // nothing expected since
}

TEST(RtpStreamStatistics, TheCumulativeLossStopsAt0xFFFFFF)
{
    C_TRtpStreamStatistics stream;
    stream.Start(0);
    quint16 sequence = 0;
    // Each step loses 2998 packets; 6000 steps lose about eighteen million.
    for (int i = 0; i < 6000; ++i) {
        stream.Update(sequence, 0, 0);
        // A step of 2999 stays just under the RFC 3550 limit of 3000, so it counts as a gap with
        // losses and not as a jump. The cast lets the number wrap as it does on the wire.
        sequence = static_cast<quint16>(sequence + 2999);
    }
    const auto report = stream.Read();
    // The 5999 gaps lose 5999 * 2998 = 17985002 packets, more than the 24 bit maximum of 16777215.
    // The count must stop there and not wrap to a small number.
    EXPECT_EQ(report.m_cumulativeLost, 0xFFFFFFu);
    EXPECT_GT(stream.GetCycles(), 0u);
}

TEST(RtpStreamStatistics, AJumpRestartsTheStreamOnlyWhenTheNextPacketFollowsIt)
{
    C_TRtpStreamStatistics stream;
    Feed(stream, Range(1, 10));
    stream.Update(40000, 0, 0);  // one stray packet: ignored
    // The number after the old maximum carries on the stream, so the stray 40000 leaves no trace
    // in the highest number or in the loss.
    stream.Update(11, 0, 0);
    auto report = stream.Read();
    EXPECT_EQ(report.m_extendedHighestSeq, 11u);
    EXPECT_EQ(report.m_cumulativeLost, 0u);
    stream.Update(50000, 0, 0);
    stream.Update(50001, 0, 0);  // confirmed: the source restarted there
    report = stream.Read();
    EXPECT_EQ(report.m_extendedHighestSeq, 50001u);
    // The restart drops the old base. Without that, the leap from 11 to 50001 would appear as some
    // fifty thousand lost packets.
    EXPECT_EQ(report.m_cumulativeLost, 0u);
    // The first packet of the pair, 50000, was held as a suspect and is not counted; 50001
    // confirms it and becomes the new base.
    EXPECT_EQ(stream.GetReceived(), 1u);  // counting starts again at the restart
}

TEST(RtpStreamStatistics, JitterFollowsTheIntegerRuleInSixteenths)
{
    C_TRtpStreamStatistics stream;
    stream.Start(1);
    // Transit times 0, 160, 0, 160 ...: |D| is 160 each time after the first packet.
    qint64 q4 = 0;
    // The expected value is computed beside the stream by the same integer rule, kept at 16 times
    // the jitter. The first step gives (2560 + 8) >> 4 = 160, a jitter of 10, and later steps
    // close in on 160.
    for (int i = 0; i < 20; ++i) {
        const quint32 timestamp = static_cast<quint32>(i) * 960u;
        const quint32 arrival = timestamp + (i % 2 ? 160u : 0u);
        stream.Update(static_cast<quint16>(1 + i), timestamp, arrival);
        // The first packet has no earlier transit time to compare with, so it adds nothing. The 8
        // rounds the shift to the nearest value.
        if (i > 0) q4 += ((160 << 4) - q4 + 8) >> 4;
    }
    EXPECT_EQ(stream.Read().m_jitter, static_cast<quint32>(q4 >> 4));
    EXPECT_GT(q4 >> 4, 100);
    // A steady transit brings no jitter at all.
    C_TRtpStreamStatistics steady;
    Feed(steady, Range(1, 50));
    EXPECT_EQ(steady.Read().m_jitter, 0u);
}

// Like the sink tests, but with an observer, so a test can compare the reports sent through the
// channel with the figures fed locally. The statistics keep plain pointers to both, which is why
// they are declared last and destroyed first.
class ReceiveStatistics : public ::testing::Test
{
protected:
    C_TScopedTestClock m_clock;
    C_TFakeChannel m_channel;
    C_TDownObserver m_observer;
    C_TRtpReceiveStatistics m_statistics{&m_channel, &m_observer};
};

TEST_F(ReceiveStatistics, OneReportPerStreamAfterMoreThan2000msCoveringTheWholeInterval)
{
    quint32 counter = 0;
    // The message counter runs from 1 to 19 without a gap while the sequence numbers skip 11. Loss
    // must come from the sequence numbers.
    for (int s : Range(1, 10) + Range(12, 20)) m_statistics.AddPacket(Header(0x2c3d, static_cast<quint16>(s)), 0, ++counter);
    EXPECT_EQ(m_statistics.GetHighestCounter(), 19u);
    // The three calls pin down the period: nothing at 0 ms, nothing at exactly 2000 ms, one report
    // at 2001 ms.
    m_statistics.SendReports();
    m_clock->Advance(2000);
    m_statistics.SendReports();
    EXPECT_TRUE(Reports(m_channel).isEmpty()) << "not at 2000 ms";
    m_clock->Advance(1);
    m_statistics.SendReports();
    const auto reports = Reports(m_channel);
    ASSERT_EQ(reports.size(), 1);
    // The report carries the SSRC of the stream as its sender id.
    EXPECT_EQ(reports[0]->m_senderId, 0x2c3du);
    EXPECT_EQ(reports[0]->m_fractionLost, 12);
    EXPECT_EQ(reports[0]->m_cumulative_lost, 1u);
    EXPECT_EQ(reports[0]->m_highestCounter, 19u);
    ASSERT_EQ(m_observer.m_lossDown.size(), 1);
    // The observer gets a percentage of the 255 scale: 12 * 100 / 255 = 4.70588.
    EXPECT_NEAR(m_observer.m_lossDown[0], 4.70588f, 1e-4);
    ASSERT_EQ(m_observer.m_jitterDown.size(), 1);

    // The next period starts at that report.
    m_statistics.SendReports();
    m_clock->Advance(2000);
    m_statistics.SendReports();
    EXPECT_EQ(Reports(m_channel).size(), 1);
    m_clock->Advance(1);
    m_statistics.SendReports();
    ASSERT_EQ(Reports(m_channel).size(), 2);
    // No packet arrived in the second period. The report is still sent, with a fraction of 0,
    // since the fraction starts afresh at each report.
    EXPECT_EQ(Reports(m_channel)[1]->m_fractionLost, 0);
}

TEST_F(ReceiveStatistics, TwoStreamsGiveTwoReportsWithTheChannelsHighestCounter)
{
    m_statistics.AddPacket(Header(7, 1), 0, 5);
    m_statistics.AddPacket(Header(8, 1), 0, 9);
    // Counter 6 arrives after 9 and must not lower the highest counter. Stream 7 never saw 9
    // itself but reports it, because the counter belongs to the whole channel.
    m_statistics.AddPacket(Header(7, 2), 0, 6);
    m_clock->Advance(2001);
    m_statistics.SendReports();
    const auto reports = Reports(m_channel);
    ASSERT_EQ(reports.size(), 2);
    QList<quint64> senders{reports[0]->m_senderId, reports[1]->m_senderId};
    // Sorted because the order in which the streams report is not part of what is tested.
    std::sort(senders.begin(), senders.end());
    EXPECT_EQ(senders, (QList<quint64>{7, 8}));
    EXPECT_EQ(reports[0]->m_highestCounter, 9u);
    EXPECT_EQ(reports[1]->m_highestCounter, 9u);
    EXPECT_EQ(m_observer.m_lossDown.size(), 2);
}

TEST_F(ReceiveStatistics, AStreamAppearingLaterHasItsOwnPeriodAndRemovedStreamsReportNothing)
{
    m_statistics.AddPacket(Header(1, 1), 0, 1);
    m_clock->Advance(1500);
    m_statistics.AddPacket(Header(2, 1), 0, 2);
    // At 2001 ms stream 1 is 2001 ms old and stream 2 is 501 ms old, so just the first reports.
    m_clock->Advance(501);
    m_statistics.SendReports();
    ASSERT_EQ(Reports(m_channel).size(), 1);
    EXPECT_EQ(Reports(m_channel)[0]->m_senderId, 1u);
    // At 3501 ms stream 1 is 1500 ms past its report, while stream 2 has reached 2001 ms and sends
    // its first one.
    m_clock->Advance(1500);
    m_statistics.SendReports();
    ASSERT_EQ(Reports(m_channel).size(), 2);
    EXPECT_EQ(Reports(m_channel)[1]->m_senderId, 2u);

    m_statistics.RemoveStream(1);
    EXPECT_EQ(m_statistics.GetStreamCount(), 1);
    EXPECT_EQ(m_statistics.GetStream(1), nullptr);
    // Stream 1 is already removed and this drops stream 2, so the 5000 ms that follow bring no
    // report.
    m_statistics.Clear();
    m_clock->Advance(5000);
    m_statistics.SendReports();
    EXPECT_EQ(Reports(m_channel).size(), 2);

    // Without a connection (detached) the observer is still fed, nothing is sent.
    m_statistics.SetConnection(nullptr);
    // A new stream is counted without a connection too. After 2001 ms its report is due, but the
    // channel's record must not grow.
    m_statistics.AddPacket(Header(3, 1), 0, 1);
    m_clock->Advance(2001);
    m_statistics.SendReports();
    EXPECT_EQ(Reports(m_channel).size(), 2);
}

}  // namespace
