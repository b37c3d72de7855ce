// The streamer: pending packets handed to every receiver that lacks them, dropped when none
// does, and the next range to ask for on the receivers' behalf.
#include "c_tresourcestreamer.h"
#include "tpackettesting.h"

#include <gtest/gtest.h>

using namespace PacketTesting;

namespace streamer_test {

constexpr quint32 kA = 10;
constexpr quint32 kB = 20;

class ResourceStreamer : public ::testing::Test
{
protected:
    void SetUp() override { TakeLines(); }
    void Make(qint64 size)
    {
        m_bytes = Data(size);
        m_streamer = std::make_unique<C_TResourceStreamer>(Describe(m_bytes));
    }
    bool Arrive(quint32 index)
    {
        const S_TResourceData message = PacketOf(m_bytes, index);
        return m_streamer->AddPacket(&message);
    }
    qint64 Next(quint32 user)
    {
        s_TResourcePacket packet;
        if (!m_streamer->GetNextPacketFor(packet, user)) return -1;
        EXPECT_EQ(packet.m_data, m_bytes.mid(int(packet.m_index) * 1400, 1400));
        return packet.m_index;
    }
    // (first, count) or (-1, -1) when GetMissing answers false.
    std::pair<qint64, qint64> Missing()
    {
        quint32 first = 0, count = 0;
        if (!m_streamer->GetMissing(first, count)) return {-1, -1};
        return {first, count};
    }
    QByteArray m_bytes;
    std::unique_ptr<C_TResourceStreamer> m_streamer;
};

TEST_F(ResourceStreamer, TwoReceiversDrainThePendingPackets)
{
    Make(2 * 1400);
    m_streamer->AddReceiver(kA);
    m_streamer->AddReceiver(kB);
    m_streamer->AddReceiver(kA);  // once only
    EXPECT_EQ(m_streamer->GetReceivers(), (QList<quint32>{kA, kB}));
    ASSERT_TRUE(Arrive(0));
    ASSERT_TRUE(Arrive(1));
    EXPECT_TRUE(m_streamer->HasData());
    EXPECT_EQ(Next(kA), 0);
    EXPECT_EQ(m_streamer->GetPendingCount(), 2);  // B lacks 0
    EXPECT_EQ(Next(kA), 1);
    EXPECT_EQ(Next(kA), -1);
    EXPECT_TRUE(m_streamer->IsCompleteFor(kA));
    EXPECT_EQ(m_streamer->GetPendingCount(), 2);
    EXPECT_EQ(Next(kB), 0);
    EXPECT_EQ(m_streamer->GetPendingCount(), 1);  // nobody lacks 0 now
    EXPECT_EQ(Next(kB), 1);
    EXPECT_EQ(m_streamer->GetPendingCount(), 0);
    EXPECT_FALSE(m_streamer->HasData());
    EXPECT_TRUE(m_streamer->IsCompleteFor(kB));
    EXPECT_TRUE(m_streamer->IsCompleteFor(99));  // not a receiver: lacks nothing
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_F(ResourceStreamer, PacketsNobodyLacksAreDroppedOnTheWay)
{
    Make(3 * 1400);
    m_streamer->AddReceiver(kA);
    ASSERT_TRUE(Arrive(0));
    EXPECT_EQ(Next(kA), 0);
    // A copy of a packet A holds: skipped and dropped on A's next ask.
    ASSERT_TRUE(Arrive(0));
    ASSERT_TRUE(Arrive(1));
    EXPECT_EQ(m_streamer->GetPendingCount(), 2);
    EXPECT_EQ(Next(kA), 1);
    EXPECT_EQ(m_streamer->GetPendingCount(), 0);
    // A user who is no receiver gets nothing and takes nothing a receiver lacks away.
    ASSERT_TRUE(Arrive(2));
    EXPECT_EQ(Next(99), -1);
    EXPECT_EQ(m_streamer->GetPendingCount(), 1);  // A lacks it
    EXPECT_EQ(Next(kA), 2);
    EXPECT_EQ(m_streamer->GetPendingCount(), 0);
    // Once every receiver holds it, the next ask of anybody drops a late copy.
    ASSERT_TRUE(Arrive(2));
    EXPECT_EQ(Next(99), -1);
    EXPECT_EQ(m_streamer->GetPendingCount(), 0);
    m_streamer->AddReceiver(kB);
    ASSERT_TRUE(Arrive(2));
    EXPECT_EQ(Next(99), -1);
    EXPECT_EQ(m_streamer->GetPendingCount(), 1);  // B lacks it
    m_streamer->RemoveReceiver(kB);
    EXPECT_EQ(m_streamer->GetReceivers(), QList<quint32>{kA});
    EXPECT_TRUE(m_streamer->IsCompleteFor(kB));
}

using Range = std::pair<qint64, qint64>;
const Range kNone{-1, -1};

TEST_F(ResourceStreamer, TheRangeToAskForNext)
{
    Make(200 * 1400);
    EXPECT_EQ(Missing(), kNone);  // no receivers
    m_streamer->AddReceiver(kA);
    EXPECT_EQ(Missing(), Range(0, 100));
    EXPECT_EQ(Missing(), kNone);  // not twice in a row
    m_streamer->Reset();
    EXPECT_EQ(Missing(), Range(0, 100));  // again after Reset

    // A takes 0 .. 119 and lacks (120, 80); with 60 pending it asks for 40.
    for (quint32 i = 0; i < 120; ++i) ASSERT_TRUE(Arrive(i));
    for (quint32 i = 0; i < 120; ++i) ASSERT_EQ(Next(kA), qint64(i));
    EXPECT_EQ(m_streamer->GetPendingCount(), 0);
    for (quint32 i = 140; i < 200; ++i) ASSERT_TRUE(Arrive(i));
    EXPECT_EQ(Missing(), Range(120, 40));
    // 100 pending: nothing is asked.
    for (quint32 i = 100; i < 140; ++i) ASSERT_TRUE(Arrive(i));
    EXPECT_EQ(m_streamer->GetPendingCount(), 100);
    m_streamer->Reset();
    EXPECT_EQ(Missing(), kNone);
    // Reset gave A every packet to receive again; the 99th pending packet lets it ask.
    s_TResourcePacket packet;
    ASSERT_TRUE(m_streamer->GetNextPacketFor(packet, kA));
    EXPECT_EQ(m_streamer->GetPendingCount(), 99);
    EXPECT_EQ(Missing(), Range(0, 1));
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_F(ResourceStreamer, AReceiverLackingNothingIsRemovedWhenTheRangeIsAsked)
{
    Make(3 * 1400);
    m_streamer->AddReceiver(kA);
    m_streamer->AddReceiver(kB);
    for (quint32 i = 0; i < 3; ++i) ASSERT_TRUE(Arrive(i));
    for (quint32 i = 0; i < 3; ++i) ASSERT_EQ(Next(kA), qint64(i));
    ASSERT_EQ(Next(kB), 0);
    EXPECT_EQ(Missing(), Range(1, 2));  // A is done: B's range
    EXPECT_EQ(m_streamer->GetReceivers(), QList<quint32>{kB});
    ASSERT_EQ(Next(kB), 1);
    ASSERT_EQ(Next(kB), 2);
    EXPECT_EQ(Missing(), kNone);
    EXPECT_TRUE(m_streamer->GetReceivers().isEmpty());
    // A receiver added again lacks everything.
    m_streamer->AddReceiver(kA);
    EXPECT_FALSE(m_streamer->IsCompleteFor(kA));
    EXPECT_EQ(Missing(), Range(0, 3));
}

TEST_F(ResourceStreamer, BadPacketsAndItsFixedAnswers)
{
    Make(1401);
    struct S_Case
    {
        quint32 index;
        int length;
        QString line;
    };
    const QList<S_Case> cases{{2, 1, "ERROR C_TResourceStreamer::AddPacket Index overflow 2"},
                              {0xFFFFFFFFu, 1400, "ERROR C_TResourceStreamer::AddPacket Index overflow 4294967295"},
                              {0, 1399, "ERROR C_TResourceStreamer::AddPacket buffer bad size 1399"},
                              {1, 1400, "ERROR C_TResourceStreamer::AddPacket buffer bad size 1400"}};
    for (const S_Case& c : cases) {
        const S_TResourceData message = Message(c.index, QByteArray(c.length, 'x'));
        EXPECT_FALSE(m_streamer->AddPacket(&message));
        EXPECT_EQ(TakeLines(), QStringList{c.line});
        EXPECT_EQ(m_streamer->GetState(), 3);
    }
    EXPECT_FALSE(m_streamer->AddPacket(nullptr));
    EXPECT_FALSE(m_streamer->HasData());
    // Valid packets still come in after the failure; Reset keeps the state.
    EXPECT_TRUE(Arrive(1));
    m_streamer->Reset();
    EXPECT_EQ(m_streamer->GetState(), 3);
    EXPECT_EQ(m_streamer->GetPendingCount(), 1);
    EXPECT_EQ(m_streamer->GetKind(), 3);
    EXPECT_EQ(m_streamer->GetPacketCount(), 2);
    EXPECT_EQ(m_streamer->GetProgressBytes(), 0);
    EXPECT_FALSE(m_streamer->IsInMemory());
    EXPECT_FALSE(m_streamer->IsValid());
    EXPECT_TRUE(m_streamer->GetData().isEmpty());
    EXPECT_TRUE(m_streamer->GetFileName().isEmpty());
    EXPECT_EQ(m_streamer->GetDescription().m_md5, Md5(m_bytes));
}
}  // namespace streamer_test
