/*
 * Checks the state that network code reports into and the GUI reads: server statuses by address,
 * running means of RTT, rates and loss, and the frame rate of C_TDataHolder. A mean is built from
 * a stored value and a sample count, and Reset() clears the count but not the value, which several
 * checks rely on. The frame rate test sets the clock by hand, and two tests read the call trace to
 * see that a destructor ran.
 */
#include "c_tdataholder.h"
#include "c_tcalltracerecorder.h"
#include "c_tnetworkstate.h"
#include "c_ttestclock.h"

#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {
// Turns each status into one line of text, so that a single comparison covers addresses, states
// and order.
QStringList Describe(const QList<S_TServerStatus>& statuses)
{
    QStringList out;
    for (const S_TServerStatus& status : statuses)
        out << status.m_address + (status.m_connected ? QStringLiteral(" up") : QStringLiteral(" down"));
    return out;
}
}

TEST(NetworkState, ServerStatusesKeepOneEntryPerAddressInOrderOfFirstReport)
{
    C_TNetworkState state;
    const struct
    {
        const char* address;
        bool connected;
        QStringList after;
    } reports[] = {
        {"127.0.0.1:4000", true, {"127.0.0.1:4000 up"}},
        {"127.0.0.1:4000", false, {"127.0.0.1:4000 down"}},
        {"127.0.0.1:4001", true, {"127.0.0.1:4000 down", "127.0.0.1:4001 up"}},
        {"127.0.0.1:4000", true, {"127.0.0.1:4000 up", "127.0.0.1:4001 up"}},
        {"10.0.0.1:4000", false, {"127.0.0.1:4000 up", "127.0.0.1:4001 up", "10.0.0.1:4000 down"}},
    };
    for (const auto& r : reports) {
        state.SetServerStatus(QString::fromLatin1(r.address), r.connected);
        EXPECT_EQ(Describe(state.GetServerStatuses()), r.after) << r.address;
    }
    state.SetServerStatus(S_TServerStatus{QStringLiteral("10.0.0.1:4000"), true});
    EXPECT_EQ(state.GetServerStatuses().last().m_connected, true);
}

// Each mean has its own sample count: 10, 20, 60 gives 10, then 30 / 2 = 15, then 90 / 3 = 30. The
// factors 2 and 3 make the three means differ, so a mix-up between them would show.
TEST(NetworkState, RunningMeansAndWhatResetKeeps)
{
    C_TNetworkState state;
    EXPECT_EQ(state.GetRtt(), 0.0f);
    const struct
    {
        float sample, mean;
    } rtts[] = {{10.0f, 10.0f}, {20.0f, 15.0f}, {60.0f, 30.0f}};
    for (const auto& r : rtts) {
        state.AddRtt(r.sample);
        state.AddSendRate(r.sample * 2.0f);
        state.AddReceiveRate(r.sample * 3.0f);
        EXPECT_FLOAT_EQ(state.GetRtt(), r.mean);
        EXPECT_FLOAT_EQ(state.GetSendRate(), r.mean * 2.0f);
        EXPECT_FLOAT_EQ(state.GetReceiveRate(), r.mean * 3.0f);
    }
    state.SetServerStatus(QStringLiteral("127.0.0.1:1"), true);
    state.SetUdpDisabled();
    state.SetProxyText(QStringLiteral("proxy:8080"));
    state.m_inTable = true;

    state.Reset();

    EXPECT_TRUE(state.GetServerStatuses().isEmpty());
    EXPECT_FALSE(state.IsUdpDisabled());
    EXPECT_EQ(state.GetRttSamples(), 0.0f);
    // The means stay until the next sample replaces them.
    EXPECT_FLOAT_EQ(state.GetRtt(), 30.0f);
    EXPECT_EQ(state.GetProxyText(), QStringLiteral("proxy:8080"));
    EXPECT_TRUE(state.m_inTable);
    state.AddRtt(120.0f);
    // With a count of 0 the old mean of 30 has no weight, so 120 is taken as it is. The send rate
    // still reads 60 until it gets a sample of its own.
    EXPECT_FLOAT_EQ(state.GetRtt(), 120.0f);
    EXPECT_FLOAT_EQ(state.GetSendRate(), 60.0f);
    state.AddSendRate(5.0f);
    EXPECT_FLOAT_EQ(state.GetSendRate(), 5.0f);
    EXPECT_EQ(state.GetRttSamples(), 1.0f);
    EXPECT_EQ(state.GetSendRateSamples(), 1.0f);
    EXPECT_EQ(state.GetReceiveRateSamples(), 0.0f);
}

// The tiny first sample is stored as 0 but still counted, so the next mean is (0 + 0.0003) / 2 =
// 0.00015. Had 0.00005 been kept, it would be 0.000175.
TEST(NetworkState, ATinyLossMeanIsStoredAsZero)
{
    C_TNetworkState state;
    state.AddLoss(3.0f);
    state.Reset();
    state.AddLoss(0.00005f);
    EXPECT_EQ(state.GetLoss(), 0.0f);
    state.AddLoss(0.0003f);
    EXPECT_FLOAT_EQ(state.GetLoss(), 0.00015f);
    EXPECT_EQ(state.GetLossSamples(), 2.0f);
}

TEST(NetworkState, ServerStatusesFromSeveralThreadsWhileTheGuiReads)
{
    C_TNetworkState state;
    constexpr int kThreads = 4;
    constexpr int kAddresses = 250;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&state, &running, t] {
            for (int i = 0; i < kAddresses; ++i) {
                // The thread number is part of the address, so no two threads report the same one
                // and the final count is exactly 4 * 250 = 1000.
                const QString address = QStringLiteral("10.0.%1.%2:4000").arg(t).arg(i);
                state.SetServerStatus(address, false);
                state.SetServerStatus(address, true);
            }
            --running;
        });
    }
    int previous = 0;
    while (running.load() > 0) {
        const int size = state.GetServerStatuses().size();
        // Entries are only added or changed here, never removed, so a list read later cannot be
        // shorter.
        EXPECT_GE(size, previous);
        previous = size;
    }
    for (std::thread& thread : threads) thread.join();

    const QList<S_TServerStatus> statuses = state.GetServerStatuses();
    ASSERT_EQ(statuses.size(), kThreads * kAddresses);
    // The set drops duplicates; the same size as the list means that each address has one entry.
    QSet<QString> addresses;
    for (const S_TServerStatus& status : statuses) {
        addresses.insert(status.m_address);
        EXPECT_TRUE(status.m_connected) << status.m_address.toStdString();
    }
    EXPECT_EQ(addresses.size(), kThreads * kAddresses);
}

// The inner braces end the object's life before the trace is read, and clearing first leaves its
// destructor as the only entry.
TEST(NetworkState, DestructionIsTracedForTheControllersShutdownOrder)
{
    TestSupport::TraceClear();
    { C_TNetworkState state; }
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TNetworkState::~C_TNetworkState")});
}

TEST(DataHolder, FrameRateOverOneSecondSpans)
{
    C_TScopedTestClock clock;
    // Done before Create(), because the first span is measured from the holder's creation: the
    // first frame, with no advance, must find 0 ms elapsed.
    clock->Advance(1000000);
    C_TDataHolder::Create();
    C_TDataHolder* holder = C_TDataHolder::GetInstance();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetFrameRate(), 0.0);

    // The rate is frames * 1000 / ms since the span began. The fourth frame comes at 1001 ms and
    // closes the span, without being counted in the next. That one has two frames at 0 ms, which
    // leave the rate alone, and a third at 10 ms: 3000 / 10 = 300.
    const struct
    {
        qint64 advance;
        double rate;
    } frames[] = {
        {0, 0.0},                      // no time since the start: the rate stands
        {500, 2.0 * 1000.0 / 500.0},   // 2 frames in 500 ms
        {500, 3.0},                    // 3 in 1000 ms
        {1, 4.0 * 1000.0 / 1001.0},    // past the second: a new span starts here
        {0, 4.0 * 1000.0 / 1001.0},    // two frames in the span's first millisecond
        {0, 4.0 * 1000.0 / 1001.0},
        {10, 3.0 * 1000.0 / 10.0},
    };
    for (const auto& f : frames) {
        clock->Advance(f.advance);
        holder->AddFrame();
        // Guards the frames at 0 ms, where a division by the elapsed time would give infinity.
        EXPECT_TRUE(std::isfinite(holder->GetFrameRate()));
        EXPECT_DOUBLE_EQ(holder->GetFrameRate(), f.rate) << f.advance;
    }

    TestSupport::TraceClear();
    C_TDataHolder::Destroy();
    EXPECT_EQ(C_TDataHolder::GetInstance(), nullptr);
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TDataHolder::~C_TDataHolder")});
}
