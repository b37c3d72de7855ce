/*
 * Drives one C_TNetworkObserver through a test clock, so that every age and window length is an
 * exact number of milliseconds. The tests feed it samples, loss, jitter and RTT values, move the
 * clock, call Update() and compare the getters. Some figures change as soon as a value is fed or
 * are worked out when read, while the windowed rates, the peak and the smoothed rate change only
 * in a computing pass of Update(). Table tests build a new observer for each case, because earlier
 * values enter into later results; the clock runs on from case to case. The last test feeds from
 * several threads at once.
 */
#include "c_tnetworkobserver.h"
#include "c_ttestclock.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {
// A monotonic time far from 0, as the clock of a machine that has run for a while.
constexpr qint64 kStart = 5000000;

// GoogleTest builds a new fixture for each test, so clock and observer never carry anything over
// from one test to the next.
class NetworkObserver : public ::testing::Test
{
protected:
    // Runs after both members exist: the observer is built before the clock is moved to kStart,
    // and whatever a test feeds is stamped kStart or later.
    NetworkObserver() { m_clock->Advance(kStart); }

    void Advance(qint64 ms) { m_clock->Advance(ms); }

    // Must stay declared before m_observer: members are built in this order and destroyed in
    // reverse, so the test clock is there for the observer's whole life.
    C_TScopedTestClock m_clock;
    C_TNetworkObserver m_observer;
};

struct S_Sample
{
    // Counted from the start of the sample's own case, not from kStart, since earlier cases have
    // already moved the shared clock.
    qint64 at;  // ms after the start
    quint32 size;
    quint16 count;
    quint32 duration;
};
}

// The new value is old * 7 / 8 + sample / 8 in whole numbers, each part truncated by itself. 200
// then 100 gives 175 + 12 = 187, and 100 then 100 gives 87 + 12 = 99, so a steady input can sink a
// little. An old value of 0 counts as "none yet". 2000000000 * 7 does not fit in 32 bits, so the
// product needs a wider type.
TEST_F(NetworkObserver, RttFirstValueIsTakenThenSmoothedWithAnEighth)
{
    const struct
    {
        const char* name;
        std::vector<qint32> values;
        qint32 expected;
    } cases[] = {
        {"first value as it is", {200}, 200},
        {"175 + 12", {200, 100}, 187},
        {"both divisions truncate", {100, 100}, 99},
        {"a 0 leaves the next value first", {0, 50}, 50},
        {"negative values truncate toward zero", {-80, 40}, -65},
        {"large values do not overflow", {2000000000, 2000000000}, 2000000000},
    };
    for (const auto& c : cases) {
        C_TNetworkObserver observer;
        for (qint32 value : c.values) observer.SetRtt(value);
        EXPECT_EQ(observer.GetRtt(), c.expected) << c.name;
    }
}

// The mean is of the last two raw values, not of the last mean: 10, 3, 3 gives (3 + 3) / 2 = 3.
// Before the first report the earlier value is 0, so a single 10 reads 5. Halves truncate toward
// zero, -3 giving -1, and the sum of two INT_MAX must be formed in a wider type.
TEST_F(NetworkObserver, JitterIsTheMeanOfTheLastTwoValuesInBothDirections)
{
    const struct
    {
        std::vector<qint32> values;
        qint32 expected;
    } cases[] = {
        {{10}, 5}, {{10, 3}, 6}, {{10, 3, 3}, 3}, {{-3}, -1}, {{INT_MAX, INT_MAX}, INT_MAX}, {{INT_MIN, INT_MIN}, INT_MIN},
    };
    for (const auto& c : cases) {
        C_TNetworkObserver observer;
        for (qint32 value : c.values) {
            observer.SetJitterUp(value);
            observer.SetJitterDown(value);
        }
        EXPECT_EQ(observer.GetJitterUp(), c.expected) << c.values.front();
        EXPECT_EQ(observer.GetJitterDown(), c.expected) << c.values.front();
    }
}

// The loss in force when a sample is added is the mean of the last two reports, so one report of
// 20 takes off 10 percent: 1000 becomes 900. The result is cut to whole bytes, as 10 at 33 percent
// is 6.7 and counts 6. Losses outside 0 to 100 act as the nearest limit.
TEST_F(NetworkObserver, SamplesAreReducedByTheCurrentLossOfTheirDirection)
{
    const struct
    {
        const char* name;
        std::vector<float> losses;
        quint32 size;
        quint32 expected;
    } cases[] = {
        {"no loss", {}, 1000, 1000},
        {"two reports of 20", {20.0f, 20.0f}, 1000, 800},
        {"one report of 20 is a mean of 10", {20.0f}, 1000, 900},
        {"integer part", {33.0f, 33.0f}, 10, 6},
        {"a loss above 100 counts nothing", {150.0f, 150.0f}, 1000, 0},
        {"a negative loss adds nothing", {-50.0f, -50.0f}, 1000, 1000},
        {"the largest size stays itself", {}, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        C_TNetworkObserver observer;
        for (float loss : c.losses) {
            observer.SetLossUp(loss);
            observer.SetLossDown(loss);
        }
        observer.AddDataUp(c.size, 1, 0);
        observer.AddDataDown(c.size, 1, 0);
        for (const auto& samples : {observer.GetSamplesUp(), observer.GetSamplesDown()}) {
            ASSERT_EQ(samples.size(), 1u);
            EXPECT_EQ(samples[0].m_bytes, float(c.expected));
            EXPECT_EQ(samples[0].m_count, 1);
            EXPECT_EQ(samples[0].m_time, quint64(kStart));
        }
        // Totals hold the reduced sizes too. They are compared as integers, which matters for
        // 0xFFFFFFFF: a float can only hold 4294967296 there, so the sample check above would not
        // notice a byte lost.
        EXPECT_EQ(observer.GetTotalBytesUp(), c.expected);
        EXPECT_EQ(observer.GetTotalBytesDown(), c.expected);
    }
}

// The directions differ only in what stands in for a duration of 0; a given duration such as 700
// is kept in both. The replacement matters because durations enter the length over which a rate is
// taken.
TEST_F(NetworkObserver, ADurationOfZeroIsOneMillisecondUpAndOneSecondDown)
{
    m_observer.AddDataUp(10, 2, 0);
    m_observer.AddDataUp(10, 3, 700);
    m_observer.AddDataDown(10, 4, 0);
    m_observer.AddDataDown(10, 5, 700);
    const auto up = m_observer.GetSamplesUp();
    const auto down = m_observer.GetSamplesDown();
    ASSERT_EQ(up.size(), 2u);
    ASSERT_EQ(down.size(), 2u);
    // Newest first.
    EXPECT_EQ(up[0].m_duration, 700u);
    EXPECT_EQ(up[1].m_duration, 1u);
    EXPECT_EQ(up[1].m_count, 2);
    EXPECT_EQ(down[0].m_duration, 700u);
    EXPECT_EQ(down[1].m_duration, 1000u);
    EXPECT_EQ(down[1].m_count, 4);
}

// Rates after one computing pass at the end of each case; the samples of both directions are
// the same, so both give the same figures.
TEST_F(NetworkObserver, WindowedRates)
{
    // A window rate is the sum of the sizes divided by the larger of two lengths: the age of the
    // oldest sample counted, or the sum of the durations. With 500 bytes at 0 and at 2000 ms, a
    // pass at 2000 gives 1000 bytes over 2 s = 500. With one sample of 10000 bytes lasting 5000
    // ms, a pass at 3000 divides by 5 s, not 3, and gives 2000.
    const struct
    {
        const char* name;
        std::vector<S_Sample> samples;
        qint64 passAt;
        float window, lastSecond, packets;
        quint32 bytesLastSecond;
    } cases[] = {
        {"nothing sent: 0 over the whole window", {}, 0, 0.0f, 0.0f, 0.0f, 0},
        {"one sample just recorded", {{0, 1000, 1, 1000}}, 0, 1000.0f, 1000.0f, 1.0f, 1000},
        {"an older sample stops the last-second walk",
         {{0, 500, 1, 1}, {2000, 500, 1, 1}}, 2000, 500.0f, 500.0f, 1.0f, 500},
        {"a sample longer than the window counts over its own span",
         {{0, 10000, 4, 5000}}, 3000, 2000.0f, 2000.0f, 0.8f, 10000},
        {"the window never exceeds 15 s", {{0, 100, 1, 1}, {14000, 100, 1, 1}}, 16000, 100.0f / 15.0f, 0.0f,
         1.0f / 15.0f, 0},
        {"older than 15 s: out of every sum", {{0, 100, 1, 1}}, 15001, 0.0f, 0.0f, 0.0f, 0},
        {"the last second walks while the age is at most 1000 ms",
         {{0, 300, 1, 1}, {1000, 300, 1, 1}, {1001, 300, 1, 1}}, 2001, 900.0f / 2.001f, 300.0f, 3.0f / 2.001f, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new observer has made no pass yet, so the single Update() below computes at once,
        // whatever the clock shows.
        C_TNetworkObserver observer;
        qint64 at = 0;
        for (const S_Sample& s : c.samples) {
            // Sample times are offsets within the case, so the clock moves by the difference to
            // the previous one.
            Advance(s.at - at);
            at = s.at;
            observer.AddDataUp(s.size, s.count, s.duration);
            observer.AddDataDown(s.size, s.count, s.duration);
        }
        Advance(c.passAt - at);
        // Read before Update() on purpose: the bytes of the last second are worked out from the
        // samples and the clock at the time of the call, and need no computing pass.
        EXPECT_EQ(observer.GetBytesUpLastSecond(), c.bytesLastSecond);
        EXPECT_EQ(observer.GetBytesDownLastSecond(), c.bytesLastSecond);
        observer.Update();
        EXPECT_FLOAT_EQ(observer.GetBandwidthUp(), c.window);
        EXPECT_FLOAT_EQ(observer.GetUpload(), c.window);
        EXPECT_FLOAT_EQ(observer.GetBandwidthUpLastSecond(), c.lastSecond);
        EXPECT_FLOAT_EQ(observer.GetUploadLastSecond(), c.lastSecond);
        EXPECT_FLOAT_EQ(observer.GetPacketRateUp(), c.packets);
        // After a single pass the peak can only be that pass's window rate.
        EXPECT_FLOAT_EQ(observer.GetPeakBandwidthUp(), c.window);
        EXPECT_FLOAT_EQ(observer.GetBandwidthDown(), c.window);
        EXPECT_FLOAT_EQ(observer.GetDownload(), c.window);
        EXPECT_FLOAT_EQ(observer.GetBandwidthDownLastSecond(), c.lastSecond);
        EXPECT_FLOAT_EQ(observer.GetDownloadLastSecond(), c.lastSecond);
        EXPECT_FLOAT_EQ(observer.GetPacketRateDown(), c.packets);
        EXPECT_FLOAT_EQ(observer.GetPeakBandwidthDown(), c.window);
        EXPECT_FLOAT_EQ(observer.GetDownloadPeak(), c.window);
    }
}

// 30000 bytes a second for 16 s, a pass every 500 ms: the rate is steady, the smoothed rate
// starts only once the first sample is more than 15 s old, and the peak stays after sending
// stops.
TEST_F(NetworkObserver, SteadySendingSmoothedRateAndPeak)
{
    for (qint64 t = 0; t <= 16000; t += 500) {
        // One sample each full second but a pass each half second: at 500 ms the only sample is
        // 500 ms old, yet its duration of 1000 ms keeps the divisor at 1 s and the rate at 30000.
        if (t % 1000 == 0) m_observer.AddDataUp(30000, 3, 1000);
        m_observer.Update();
        EXPECT_FLOAT_EQ(m_observer.GetBandwidthUp(), 30000.0f) << t;
        EXPECT_FLOAT_EQ(m_observer.GetSmoothedBandwidthUp(), t > 15000 ? 30000.0f : 0.0f) << t;
        EXPECT_EQ(m_observer.IsUpLongStarted(), t > 15000) << t;
        Advance(500);
    }
    EXPECT_FLOAT_EQ(m_observer.GetPacketRateUp(), 3.0f);
    // 500 ms after the last sample: only it is of the last second.
    EXPECT_EQ(m_observer.GetBytesUpLastSecond(), 30000u);

    // A lower rate: the smoothed rate keeps three quarters of itself.
    Advance(500);
    // An empty sample that still lasts 1000 ms: it adds no bytes but lengthens the divisor, which
    // lowers the rate.
    m_observer.AddDataUp(0, 1, 1000);
    m_observer.Update();
    const float lower = m_observer.GetBandwidthUp();
    // The clock is 17000 ms after the start, so the samples from 2000 to 17000 count: 16 of them,
    // 15 with 30000 bytes. Their durations add up to 16 s, more than the 15 s window, so the rate
    // is 450000 / 16 = 28125. The smoothed rate becomes (90000 + 28125) / 4 = 29531.25.
    EXPECT_FLOAT_EQ(lower, 15.0f * 30000.0f / 16.0f);
    EXPECT_FLOAT_EQ(m_observer.GetSmoothedBandwidthUp(), (30000.0f * 3.0f + lower) * 0.25f);

    // Nothing more: everything is trimmed once 15 s old; the rates fall, the peak stays.
    Advance(16000);
    m_observer.Update();
    EXPECT_TRUE(m_observer.GetSamplesUp().empty());
    EXPECT_FLOAT_EQ(m_observer.GetBandwidthUp(), 0.0f);
    EXPECT_FLOAT_EQ(m_observer.GetPeakBandwidthUp(), 30000.0f);
    EXPECT_FLOAT_EQ(m_observer.GetUploadPeak(), 30000.0f);
    // The total covers all 17 samples, those already trimmed included.
    EXPECT_EQ(m_observer.GetTotalBytesUp(), 17u * 30000u);
}

// At 15000 ms the two samples are 15000 and 14999 ms old and both stay, so the limit itself is
// still inside the window.
TEST_F(NetworkObserver, SamplesAreTrimmedOnlyWhenOlderThanFifteenSeconds)
{
    m_observer.AddDataDown(10, 1, 1);
    Advance(1);
    m_observer.AddDataDown(20, 1, 1);
    Advance(14999);
    m_observer.Update();
    ASSERT_EQ(m_observer.GetSamplesDown().size(), 2u);
    // A full 500 ms rather than 1 or 2, because an earlier Update() would compute nothing and so
    // trim nothing.
    Advance(500);
    m_observer.Update();
    ASSERT_EQ(m_observer.GetSamplesDown().size(), 0u);
}

TEST_F(NetworkObserver, UpdateComputesAtMostOncePerHalfSecond)
{
    m_observer.AddDataUp(1000, 1, 1000);
    m_observer.Update();
    EXPECT_FLOAT_EQ(m_observer.GetBandwidthUp(), 1000.0f);

    m_observer.AddDataUp(3000, 1, 1000);
    Advance(499);
    m_observer.Update();
    EXPECT_FLOAT_EQ(m_observer.GetBandwidthUp(), 1000.0f) << "within 500 ms: nothing changes";
    Advance(1);
    m_observer.Update();
    // At exactly 500 ms the pass runs again and takes in the second sample: 4000 bytes over two
    // durations of 1000 ms each make 2000 a second.
    EXPECT_FLOAT_EQ(m_observer.GetBandwidthUp(), 2000.0f);
}

// A pass that finds the last loss report more than 1000 ms old feeds a 0 itself. As the loss is
// the mean of two reports, 20 falls to (20 + 0) / 2 = 10 and with the next fed 0 to 0.
TEST_F(NetworkObserver, LossFallsBackWhenReportsStop)
{
    m_observer.SetLossUp(20.0f);
    m_observer.SetLossUp(20.0f);
    m_observer.SetLossDown(8.0f);
    m_observer.SetLossDown(8.0f);
    m_observer.Update();

    const struct
    {
        // Each step is at least 500 ms, so that every Update() below really computes.
        qint64 advance;
        float up, down;
    } passes[] = {
        {1000, 20.0f, 8.0f},  // not more than 1000 ms yet
        {500, 10.0f, 4.0f},   // half the last report
        {600, 10.0f, 4.0f},   // the fed 0 was a report: 600 ms later nothing is fed
        {500, 0.0f, 0.0f},
        {1001, 0.0f, 0.0f},
    };
    for (const auto& pass : passes) {
        Advance(pass.advance);
        m_observer.Update();
        EXPECT_FLOAT_EQ(m_observer.GetLossUp(), pass.up) << pass.advance;
        EXPECT_FLOAT_EQ(m_observer.GetLossDown(), pass.down) << pass.advance;
    }
}

// Each report makes the average old * 14 / 15 + report / 15, so 15 gives 1 and a following 0 gives
// 0.9333. Unlike the current loss, it remembers more than two reports.
TEST_F(NetworkObserver, LossAverageDecaysAndReadsZeroBelowAThousandth)
{
    const struct
    {
        std::vector<float> reports;
        float expected;
    } cases[] = {
        {{15.0f}, 1.0f},
        {{15.0f, 0.0f}, 0.93333334f},
        {{15.0f, 15.0f}, 1.0f + 0.93333334f},
        {{0.01f}, 0.0f},  // 0.000667: below 0.001
        {{0.02f}, 0.02f / 15.0f},
    };
    for (const auto& c : cases) {
        C_TNetworkObserver observer;
        for (float report : c.reports) {
            observer.SetLossUp(report);
            observer.SetLossDown(report);
        }
        EXPECT_FLOAT_EQ(observer.GetLossUpAverage(), c.expected) << c.reports.front();
        EXPECT_FLOAT_EQ(observer.GetLossDownAverage(), c.expected) << c.reports.front();
    }

    // Decaying from 1: every value is either at least 0.001 or exactly 0, and 0 comes.
    m_observer.SetLossUp(15.0f);
    // The limit of 1000 steps ends the loop even if the average never reaches 0.
    int steps = 0;
    while (m_observer.GetLossUpAverage() != 0.0f && steps < 1000) {
        EXPECT_GE(m_observer.GetLossUpAverage(), 0.001f);
        m_observer.SetLossUp(0.0f);
        ++steps;
    }
    EXPECT_EQ(m_observer.GetLossUpAverage(), 0.0f);
    // (14/15)^100 is about 0.00101 and still shows; the 101st step goes below 0.001 and reads 0.
    EXPECT_EQ(steps, 101);
}

// The target is lowered at the moment the maximum is set, not whenever a target is set. The
// minimum has no part in it: it stays 5000 even with a maximum of 0.
TEST_F(NetworkObserver, MaximumBitrateLowersTheTargetOnlyWhenBelowIt)
{
    const struct
    {
        quint32 target, maximum, expectedTarget;
    } cases[] = {{15000, 10000, 10000}, {15000, 20000, 15000}, {15000, 15000, 15000}, {0, 0, 0}};
    for (const auto& c : cases) {
        C_TNetworkObserver observer;
        observer.SetMinBitrate(5000);
        observer.SetBitrate(c.target);
        observer.SetMaxBitrate(c.maximum);
        EXPECT_EQ(observer.GetMaxBitrate(), c.maximum);
        EXPECT_EQ(observer.GetBitrate(), c.expectedTarget) << c.target << " " << c.maximum;
        EXPECT_EQ(observer.GetMinBitrate(), 5000u);
        // The target itself is set as given, above the maximum too.
        observer.SetBitrate(c.maximum + 1);
        EXPECT_EQ(observer.GetBitrate(), c.maximum + 1);
    }
}

// Each direction counts from its own first sample, and the answer follows the clock without any
// Update(). The download sample comes 100 ms later, so at 15001 ms it is 14901 ms old and its flag
// turns 100 ms after the upload's.
TEST_F(NetworkObserver, LongStartedOnlyAfterFifteenSecondsSinceTheFirstSample)
{
    EXPECT_FALSE(m_observer.IsUpLongStarted());
    EXPECT_FALSE(m_observer.IsDownLongStarted());
    m_observer.AddDataUp(1, 1, 1);
    Advance(100);
    m_observer.AddDataDown(1, 1, 1);
    Advance(14900);
    EXPECT_FALSE(m_observer.IsUpLongStarted()) << "exactly 15000 ms";
    Advance(1);
    EXPECT_TRUE(m_observer.IsUpLongStarted());
    EXPECT_FALSE(m_observer.IsDownLongStarted());
    Advance(100);
    EXPECT_TRUE(m_observer.IsDownLongStarted());
}

// The run lasts past 15 s so that the smoothed rate is above 0, and the other fields get non-zero
// values. Otherwise neither a kept nor a cleared field would prove anything.
TEST_F(NetworkObserver, ResetKeepsSamplesLimitsPacketRatesAndTheSmoothedRate)
{
    for (qint64 t = 0; t <= 16000; t += 1000) {
        m_observer.AddDataUp(2000, 2, 1000);
        m_observer.AddDataDown(1000, 1, 1000);
        m_observer.Update();
        Advance(1000);
    }
    m_observer.SetMinBitrate(1);
    m_observer.SetMaxBitrate(3);
    m_observer.SetBitrate(2);
    m_observer.SetRtt(300);
    m_observer.SetLossUp(5.0f);
    m_observer.SetLossDown(6.0f);
    m_observer.SetJitterUp(7);
    m_observer.SetJitterDown(8);
    m_observer.SetExtra1(9);
    m_observer.SetExtra2(-10);
    EXPECT_EQ(m_observer.GetExtra1(), 9);
    EXPECT_EQ(m_observer.GetExtra2(), -10);
    const size_t up = m_observer.GetSamplesUp().size();
    const size_t down = m_observer.GetSamplesDown().size();
    const float smoothed = m_observer.GetSmoothedBandwidthUp();
    const float packetsUp = m_observer.GetPacketRateUp();
    const float packetsDown = m_observer.GetPacketRateDown();
    ASSERT_GT(smoothed, 0.0f);

    m_observer.Reset();

    EXPECT_EQ(m_observer.GetSamplesUp().size(), up);
    EXPECT_EQ(m_observer.GetSamplesDown().size(), down);
    EXPECT_EQ(m_observer.GetMinBitrate(), 1u);
    EXPECT_EQ(m_observer.GetMaxBitrate(), 3u);
    EXPECT_EQ(m_observer.GetBitrate(), 2u);
    EXPECT_FLOAT_EQ(m_observer.GetSmoothedBandwidthUp(), smoothed);
    EXPECT_FLOAT_EQ(m_observer.GetPacketRateUp(), packetsUp);
    EXPECT_FLOAT_EQ(m_observer.GetPacketRateDown(), packetsDown);
    for (float value : {m_observer.GetBandwidthUp(), m_observer.GetBandwidthUpLastSecond(),
                        m_observer.GetPeakBandwidthUp(), m_observer.GetBandwidthDown(),
                        m_observer.GetBandwidthDownLastSecond(), m_observer.GetPeakBandwidthDown(), m_observer.GetLossUp(),
                        m_observer.GetLossDown(), m_observer.GetLossUpAverage(), m_observer.GetLossDownAverage()})
        EXPECT_EQ(value, 0.0f);
    for (qint64 value : {qint64(m_observer.GetRtt()), qint64(m_observer.GetJitterUp()),
                         qint64(m_observer.GetJitterDown()), qint64(m_observer.GetExtra1()),
                         qint64(m_observer.GetExtra2()), qint64(m_observer.GetTotalBytesUp()),
                         qint64(m_observer.GetTotalBytesDown())})
        EXPECT_EQ(value, 0);
    // False although the samples are kept: Reset() forgets when the first one came, so the 15 s
    // start anew.
    EXPECT_FALSE(m_observer.IsUpLongStarted());
    EXPECT_FALSE(m_observer.IsDownLongStarted());
    // The last values are gone too: a new report is averaged with 0.
    m_observer.SetJitterUp(8);
    EXPECT_EQ(m_observer.GetJitterUp(), 4);

    // The next pass computes again at once, from the kept samples over the whole window.
    m_observer.Update();
    EXPECT_GT(m_observer.GetBandwidthUp(), 0.0f);
    EXPECT_GT(m_observer.GetBandwidthDown(), 0.0f);
}

// Feeders on four threads while the GUI thread computes and reads: nothing is lost. Run under
// ThreadSanitizer this also shows that no field is shared without synchronisation.
TEST_F(NetworkObserver, FeedingFromSeveralThreadsWhileComputing)
{
    constexpr int kThreads = 4;
    constexpr int kSamples = 2000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([this, t, &running] {
            for (int i = 0; i < kSamples; ++i) {
                m_observer.AddDataUp(100, 1, 10);
                m_observer.AddDataDown(50, 1, 10);
                m_observer.SetRtt(100 + t);
                m_observer.SetJitterUp(i);
                m_observer.SetExtra1(i);
                (void)m_observer.GetBytesUpLastSecond();
                (void)m_observer.GetBandwidthUp();
                (void)m_observer.GetBitrate();
            }
            --running;
        });
    }
    int passes = 0;
    // At least 10 rounds even if the feeders finish first. The clock moves 200 * 50 = 10000 ms at
    // most, below the 15 s limit, so the sample counts further down can be exact.
    while (running.load() > 0 || passes < 10) {
        // Computing passes every 10 rounds; the clock stops before any sample is 15 s old.
        if (passes < 200) Advance(50);
        m_observer.Update();
        m_observer.SetMaxBitrate(quint32(passes));
        (void)m_observer.GetSmoothedBandwidthUp();
        ++passes;
    }
    // All feeders must have ended before the figures are compared.
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(m_observer.GetTotalBytesUp(), quint32(kThreads * kSamples * 100));
    EXPECT_EQ(m_observer.GetTotalBytesDown(), quint32(kThreads * kSamples * 50));
    EXPECT_EQ(m_observer.GetSamplesUp().size(), size_t(kThreads * kSamples));
    EXPECT_EQ(m_observer.GetSamplesDown().size(), size_t(kThreads * kSamples));
    // Whatever the order of the threads, each value from 100 to 103 adds 103 / 8 = 12 at most and
    // at least. Truncation pulls the result down to 96, where 84 + 12 = 96 holds it; the bounds
    // leave room around that.
    EXPECT_GE(m_observer.GetRtt(), 90);
    EXPECT_LE(m_observer.GetRtt(), 103);
}
