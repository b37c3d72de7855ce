// The dispatcher: a receiver in memory that relays what it holds to each user in order.
#include "c_tresourcepacketdispatcher.h"
#include "tpackettesting.h"

#include <gtest/gtest.h>

using namespace PacketTesting;

namespace dispatcher_test {

class ResourcePacketDispatcher : public ::testing::Test
{
protected:
    void SetUp() override { TakeLines(); }
    bool Arrive(quint32 index)
    {
        const S_TResourceData message = PacketOf(m_bytes, index);
        return m_dispatcher.AddPacket(&message);
    }
    // The index of the packet the user gets next, or -1.
    qint64 Next(quint32 user)
    {
        s_TResourcePacket packet;
        if (!m_dispatcher.GetNextPacketFor(packet, user)) return -1;
        EXPECT_EQ(packet.m_data, m_bytes.mid(int(packet.m_index) * 1400, 1400));
        return packet.m_index;
    }
    const QByteArray m_bytes = Data(4 * 1400 + 10);  // 5 packets
    C_TResourcePacketDispatcher m_dispatcher{Describe(m_bytes)};
};

TEST_F(ResourcePacketDispatcher, EachUserGetsWhatHasArrivedInOrder)
{
    EXPECT_EQ(m_dispatcher.GetKind(), 2);
    EXPECT_TRUE(m_dispatcher.IsInMemory());
    EXPECT_TRUE(m_dispatcher.GetFileName().isEmpty());
    EXPECT_FALSE(m_dispatcher.IsCompleteFor(1));  // never seen
    EXPECT_EQ(Next(1), -1);                        // before packet 0
    EXPECT_FALSE(m_dispatcher.IsCompleteFor(1));
    ASSERT_TRUE(Arrive(1));
    EXPECT_EQ(Next(1), -1);  // packet 1 waits for packet 0
    ASSERT_TRUE(Arrive(0));
    EXPECT_EQ(Next(1), 0);
    EXPECT_EQ(Next(1), 1);
    EXPECT_EQ(Next(1), -1);
    // A second user starts again from packet 0.
    EXPECT_EQ(Next(2), 0);
    for (quint32 i : {2u, 3u, 4u}) ASSERT_TRUE(Arrive(i));
    for (qint64 i : {2, 3, 4}) EXPECT_EQ(Next(1), i);
    EXPECT_EQ(Next(1), -1);
    EXPECT_TRUE(m_dispatcher.IsCompleteFor(1));
    EXPECT_FALSE(m_dispatcher.IsCompleteFor(2));
    for (qint64 i : {1, 2, 3, 4}) EXPECT_EQ(Next(2), i);
    EXPECT_TRUE(m_dispatcher.IsCompleteFor(2));
    EXPECT_TRUE(m_dispatcher.IsValid());
    EXPECT_EQ(m_dispatcher.GetData(), m_bytes);
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_F(ResourcePacketDispatcher, ResetForgetsTheUsersAndWhatArrived)
{
    for (quint32 i = 0; i < 5; ++i) ASSERT_TRUE(Arrive(i));
    for (int i = 0; i < 5; ++i) Next(1);
    EXPECT_TRUE(m_dispatcher.IsCompleteFor(1));
    m_dispatcher.Reset();
    EXPECT_FALSE(m_dispatcher.IsCompleteFor(1));
    EXPECT_EQ(Next(1), -1);  // every packet is missing again
    ASSERT_TRUE(Arrive(0));
    EXPECT_EQ(Next(1), 0);
}

TEST_F(ResourcePacketDispatcher, BadPacketsAreRefusedAsByTheReceiver)
{
    const S_TResourceData overflow = Message(5, QByteArray(10, 'x'));
    EXPECT_FALSE(m_dispatcher.AddPacket(&overflow));
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer::AddPacket Index overflow 5"});
    EXPECT_EQ(m_dispatcher.GetState(), 3);
    EXPECT_EQ(Next(1), -1);
    // An empty transfer has nothing for anybody, and nobody is ever complete.
    C_TResourcePacketDispatcher empty(Describe(QByteArray()));
    s_TResourcePacket packet;
    EXPECT_FALSE(empty.GetNextPacketFor(packet, 1));
    EXPECT_TRUE(empty.IsCompleteFor(1));  // seen, and its next index is not below 0 packets
}
}  // namespace dispatcher_test
