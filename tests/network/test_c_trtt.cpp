/*
 * Tests C_TRtt, which measures round trip and traffic with probe messages, on a clock the tests
 * move by hand. CountSent and CountUdpSent add up traffic, and Update puts the sums into a probe
 * once more than 2500 ms have passed. OnRtt either echoes a peer's request or turns an answer into
 * observer calls. C_TRecordingSender keeps what was sent and a mock observer checks what was
 * reported, so no network is involved.
 */
#include "c_trtt.h"
#include "c_ttestclock.h"
#include "i_tmessagesender.h"
#include "i_tnetworkobserver.h"
#include "s_trtt.h"
#include "tinstancecounters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using ::testing::_;
using ::testing::StrictMock;

namespace {
// Messages created and not yet deleted, over the whole process; only the difference between two
// readings tells something about a test.
int LiveMessages()
{
    return GetInstanceCreatedCount(QStringLiteral("S_TMessage")) - GetInstanceDeletedCount(QStringLiteral("S_TMessage"));
}

// Keeps a copy of every probe handed to it: the original belongs to the caller.
class C_TRecordingSender : public I_TMessageSender
{
public:
    // onSend runs while C_TRtt is still inside its send call, which lets a test call back into the
    // probe at that moment.
    bool TSendMessage(S_TMessage* message) override
    {
        const S_TRtt* rtt = dynamic_cast<const S_TRtt*>(message);
        EXPECT_NE(rtt, nullptr);
        if (rtt) sent.push_back(*rtt);
        if (onSend) onSend();
        return true;
    }
    // Not locked: probes may be sent from one thread only, as the threaded tests do.
    std::vector<S_TRtt> sent;
    std::function<void()> onSend;
};

class C_TMockObserver : public I_TNetworkObserver
{
public:
    MOCK_METHOD(void, AddDataUp, (quint32 size, quint16 count, quint32 duration), (override));
    MOCK_METHOD(void, AddDataDown, (quint32 size, quint16 count, quint32 duration), (override));
    MOCK_METHOD(void, SetRtt, (qint32 ms), (override));
};

// Builds a request as a peer would send it. m_ack keeps its default, and sender 991 is there so
// that a test can see it echoed.
S_TRtt Request(quint32 sendTime, quint64 bytes, quint16 count, quint16 number)
{
    S_TRtt rtt;
    rtt.m_sendTime = sendTime;
    rtt.m_packet_size = bytes;
    rtt.m_messageCount = count;
    rtt.counter = number;
    rtt.m_senderId = 991;
    return rtt;
}

class RttProbe : public ::testing::Test
{
protected:
    void SetUp() override { m_live = LiveMessages(); }
    void TearDown() override
    {
        // The kept copies are messages too and would be counted as leaks if they were still there.
        m_sender.sent.clear();
        EXPECT_EQ(LiveMessages(), m_live) << "a probe message leaked";
    }

    // Brings the probe to just after a sent probe.
    void SendFirstProbe(C_TRtt& rtt)
    {
        // One millisecond over the interval, since exactly 2500 is not yet due. The helper expects
        // that nothing was sent before.
        m_clock->Advance(2501);
        rtt.Update();
        ASSERT_EQ(m_sender.sent.size(), 1u);
    }

    C_TScopedTestClock m_clock;
    C_TRecordingSender m_sender;
    // Strict: an observer call without a matching EXPECT_CALL fails the test, so tests that set
    // none also show that the observer is left alone.
    StrictMock<C_TMockObserver> m_observer;
    int m_live = 0;
};
}

TEST_F(RttProbe, ProbesLeaveOnlyWhenMoreThanTheIntervalHasPassed)
{
    C_TRtt rtt(&m_sender, &m_observer);
    SendFirstProbe(rtt);
    const S_TRtt first = m_sender.sent[0];
    EXPECT_FALSE(first.m_ack);
    EXPECT_EQ(first.m_timeBetweenTwoMessage, 0u);
    EXPECT_EQ(first.m_senderId, 0u);
    EXPECT_EQ(first.m_sendTime, C_TRtt::ProbeClockMs());

    rtt.CountSent(100);
    rtt.CountSent(250);
    rtt.CountSent(50);
    // The steps add up to 1000 + 1400 + 100 = 2500 ms, then one more makes 2501 and the probe
    // leaves.
    m_clock->Advance(1000);
    rtt.Update();
    m_clock->Advance(1400);
    rtt.Update();
    m_clock->Advance(100);  // exactly the interval: still not due
    rtt.Update();
    EXPECT_EQ(m_sender.sent.size(), 1u);

    m_clock->Advance(1);
    rtt.Update();
    ASSERT_EQ(m_sender.sent.size(), 2u);
    const S_TRtt second = m_sender.sent[1];
    // The cast keeps the comparison right when the 16-bit counter wraps from 65535 to 0.
    EXPECT_EQ(second.counter, static_cast<quint16>(first.counter + 1));
    EXPECT_EQ(second.m_sendTime, first.m_sendTime + 2501);
    // 100 + 250 + 50 bytes in three messages.
    EXPECT_EQ(second.m_packet_size, 400u);
    EXPECT_EQ(second.m_messageCount, 3);
    EXPECT_FALSE(second.m_ack);

    // The counts were cleared when the probe left.
    m_clock->Advance(2501);
    rtt.Update();
    ASSERT_EQ(m_sender.sent.size(), 3u);
    EXPECT_EQ(m_sender.sent[2].m_packet_size, 0u);
    EXPECT_EQ(m_sender.sent[2].m_messageCount, 0);
    EXPECT_EQ(m_sender.sent[2].counter, static_cast<quint16>(first.counter + 2));
}

TEST_F(RttProbe, TheProbeItselfCountsTowardTheNextOne)
{
    C_TRtt rtt(&m_sender, &m_observer);
    // The connection counts each message it queues, the probe included.
    m_sender.onSend = [&rtt] { rtt.CountSent(105); };
    // The 105 bytes are counted during the send, after this probe's sums were taken. Clearing the
    // sums after the send instead would lose them, and the second probe would report 0.
    SendFirstProbe(rtt);
    m_clock->Advance(2501);
    rtt.Update();
    ASSERT_EQ(m_sender.sent.size(), 2u);
    EXPECT_EQ(m_sender.sent[1].m_packet_size, 105u);
    EXPECT_EQ(m_sender.sent[1].m_messageCount, 1);
}

TEST_F(RttProbe, CountsFromTheConnectionThreadAreNeverLostBetweenProbes)
{
    C_TRtt rtt(&m_sender, &m_observer);
    SendFirstProbe(rtt);
    // The connection thread counts while the GUI thread takes probes: every byte and message
    // lands in exactly one probe.
    constexpr int kCounts = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kCounts; ++i) rtt.CountSent(3);
        done = true;
    });
    while (!done) {
        m_clock->Advance(2501);
        rtt.Update();
    }
    // Joined before the last probe, so that probe picks up whatever the loop left behind.
    writer.join();
    m_clock->Advance(2501);
    rtt.Update();
    quint64 bytes = 0;
    quint64 messages = 0;
    // Probe 0 left before the writer started and carries none of its counts.
    for (size_t i = 1; i < m_sender.sent.size(); ++i) {
        bytes += m_sender.sent[i].m_packet_size;
        messages += m_sender.sent[i].m_messageCount;
    }
    EXPECT_EQ(bytes, 3ull * kCounts);
    EXPECT_EQ(messages, quint64(kCounts));  // fewer than 2^16 in any probe: nothing cut
}

TEST_F(RttProbe, UdpDatagramsAreTotalledAndReportedInTheNextProbe)
{
    C_TRtt rtt(&m_sender, &m_observer);
    SendFirstProbe(rtt);
    std::vector<std::thread> media;
    for (int t = 0; t < 4; ++t)
        media.emplace_back([&rtt] {
            for (int i = 0; i < 1000; ++i) rtt.CountUdpSent(10);
        });
    rtt.CountSent(7);
    for (std::thread& thread : media) thread.join();
    // Four threads with 1000 datagrams of 10 bytes each. The 7 bytes from CountSent are missing
    // from the UDP totals but included in the next probe: 40007 bytes, 4001 messages.
    EXPECT_EQ(rtt.GetUdpBytes(), 40000u);
    EXPECT_EQ(rtt.GetUdpDatagrams(), 4000u);

    m_clock->Advance(2501);
    rtt.Update();
    ASSERT_EQ(m_sender.sent.size(), 2u);
    EXPECT_EQ(m_sender.sent[1].m_packet_size, 40007u);
    EXPECT_EQ(m_sender.sent[1].m_messageCount, 4001);

    // Totals stay; the next probe reports only what was sent since.
    rtt.CountUdpSent(30);
    m_clock->Advance(2501);
    rtt.Update();
    ASSERT_EQ(m_sender.sent.size(), 3u);
    EXPECT_EQ(m_sender.sent[2].m_packet_size, 30u);
    EXPECT_EQ(m_sender.sent[2].m_messageCount, 1);
    EXPECT_EQ(rtt.GetUdpBytes(), 40030u);
    EXPECT_EQ(rtt.GetUdpDatagrams(), 4001u);
}

TEST_F(RttProbe, PeerRequestsAreEchoedAsAnswers)
{
    C_TRtt rtt(&m_sender, &m_observer);
    const S_TRtt first = Request(123456, 700, 9, 41);
    // With no earlier request there is no gap to measure, so the observer gets the 2500 ms
    // interval, while the answer carries 0.
    EXPECT_CALL(m_observer, AddDataDown(700, 9, 2500));
    rtt.OnRtt(&first);
    ASSERT_EQ(m_sender.sent.size(), 1u);
    const S_TRtt answer = m_sender.sent[0];
    EXPECT_TRUE(answer.m_ack);
    EXPECT_EQ(answer.m_timeBetweenTwoMessage, 0u);
    EXPECT_EQ(answer.m_sendTime, 123456u);
    EXPECT_EQ(answer.m_packet_size, 700u);
    EXPECT_EQ(answer.m_messageCount, 9);
    EXPECT_EQ(answer.counter, 41);
    EXPECT_EQ(answer.m_senderId, 991u);
    EXPECT_FALSE(first.m_ack);  // the received message is left as it was

    m_clock->Advance(2600);
    const S_TRtt second = Request(125000, 80, 2, 42);
    // The gap is taken from the local clock: 2600 ms passed here, though the peer's send times
    // differ by only 125000 - 123456 = 1544.
    EXPECT_CALL(m_observer, AddDataDown(80, 2, 2600));
    rtt.OnRtt(&second);
    ASSERT_EQ(m_sender.sent.size(), 2u);
    EXPECT_EQ(m_sender.sent[1].m_timeBetweenTwoMessage, 2600u);
    EXPECT_EQ(m_sender.sent[1].counter, 42);

    // Two requests within the same millisecond: the observer gets the interval.
    const S_TRtt third = Request(125001, 1, 1, 43);
    EXPECT_CALL(m_observer, AddDataDown(1, 1, 2500));
    rtt.OnRtt(&third);
    EXPECT_EQ(m_sender.sent[2].m_timeBetweenTwoMessage, 0u);
}

TEST_F(RttProbe, AnswersGiveRoundTripAndSentSample)
{
    C_TRtt rtt(&m_sender, &m_observer);
    SendFirstProbe(rtt);
    // The round trip is the clock now minus the send time the answer brings back, so 120 ms.
    m_clock->Advance(120);
    S_TRtt answer = m_sender.sent[0];
    answer.m_ack = true;
    answer.m_packet_size = 5000;
    answer.m_messageCount = 12;
    answer.m_timeBetweenTwoMessage = 0;
    {
        ::testing::InSequence order;
        // The round trip must be reported before the sample. The peer's gap of 0 is replaced by
        // 2500 for the duration.
        EXPECT_CALL(m_observer, SetRtt(120));
        EXPECT_CALL(m_observer, AddDataUp(5000, 12, 2500));
    }
    rtt.OnRtt(&answer);

    // A gap other than 0 is passed on as the peer gave it. The clock has not moved, so the round
    // trip is 120 again.
    answer.m_timeBetweenTwoMessage = 2700;
    EXPECT_CALL(m_observer, SetRtt(120));
    EXPECT_CALL(m_observer, AddDataUp(5000, 12, 2700));
    rtt.OnRtt(&answer);
    EXPECT_EQ(m_sender.sent.size(), 1u);  // answers are not answered
}

TEST_F(RttProbe, WithoutObserverAnswersAreIgnoredAndRequestsStillEchoed)
{
    C_TRtt rtt(&m_sender, nullptr);
    S_TRtt answer = Request(1, 2, 3, 4);
    answer.m_ack = true;
    rtt.OnRtt(&answer);
    EXPECT_TRUE(m_sender.sent.empty());

    const S_TRtt request = Request(1, 2, 3, 4);
    rtt.OnRtt(&request);
    ASSERT_EQ(m_sender.sent.size(), 1u);
    EXPECT_TRUE(m_sender.sent[0].m_ack);
    // A null message is ignored and sends nothing.
    rtt.OnRtt(nullptr);
    EXPECT_EQ(m_sender.sent.size(), 1u);
}

TEST_F(RttProbe, WithoutSenderNothingIsSent)
{
    C_TRtt rtt(nullptr, &m_observer);
    rtt.CountSent(10);
    for (int i = 0; i < 5; ++i) {
        m_clock->Advance(3000);
        rtt.Update();
    }
    // A request is still measured, but there is nobody to answer through.
    const S_TRtt request = Request(1, 64, 1, 0);
    // 15000 ms have passed, but this is the first request, so the duration is still the 2500 ms
    // interval.
    EXPECT_CALL(m_observer, AddDataDown(64, 1, 2500));
    rtt.OnRtt(&request);
    EXPECT_TRUE(m_sender.sent.empty());
}

TEST(RttProbeClock, SharedByEveryProbeAndDrivenByTheWallClock)
{
    C_TScopedTestClock clock;
    C_TRtt a(nullptr, nullptr);
    const quint32 start = C_TRtt::ProbeClockMs();
    clock->Advance(777);
    // Creating another probe must not restart the shared clock.
    C_TRtt b(nullptr, nullptr);
    EXPECT_EQ(C_TRtt::ProbeClockMs(), start + 777);
}

TEST(RttProbeClock, IntervalHoldsAcrossTheClockWrap)
{
    C_TScopedTestClock clock;
    C_TRecordingSender sender;
    C_TRtt rtt(&sender, nullptr);
    // Move to 1000 ms before the 32-bit probe clock wraps.
    clock->Advance(static_cast<qint64>(0xFFFFFFFFu - C_TRtt::ProbeClockMs()) - 999);
    rtt.Update();
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].m_sendTime, 0xFFFFFFFFu - 999);
    // The clock wraps to 1000. Unsigned subtraction still gives 2000 ms elapsed, so no probe is
    // due; a signed or widened difference would go wrong here.
    clock->Advance(2000);
    rtt.Update();
    EXPECT_EQ(sender.sent.size(), 1u);
    clock->Advance(501);
    rtt.Update();
    ASSERT_EQ(sender.sent.size(), 2u);
    // 2501 ms after the first probe: 1000 up to the wrap and 1501 beyond it.
    EXPECT_EQ(sender.sent[1].m_sendTime, 1501u);
}
