/*
 * Checks the 20-byte header defaults of a new message, the per-class instance counters, and the
 * 41-byte RTT message built on that header. A filled probe is written to a raw buffer and read
 * back, so both directions are held to the same byte layout. Further tests cover the log text, the
 * bounds checks, and what cloning and copying carry over. The counter test works with differences
 * from a starting value, so messages created elsewhere don't disturb it.
 */
#include "c_taescipher.h"
#include "s_trtt.h"
#include "tdeployment.h"
#include "tinstancecounters.h"
#include "tprotocolfields.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
int LiveMessages()
{
    return GetInstanceCreatedCount(QStringLiteral("S_TMessage")) - GetInstanceDeletedCount(QStringLiteral("S_TMessage"));
}

// Nearly every byte differs from its neighbours, so a swapped field or a wrong byte order shows up
// in the hex comparison. The interval 2600 is 0x0A28 and appears there as 280a0000.
S_TRtt FilledProbe()
{
    S_TRtt rtt;
    rtt.m_sendTime = 0x01020304u;
    rtt.m_timeBetweenTwoMessage = 2600;
    rtt.m_packet_size = 0x1122334455667788ull;
    rtt.m_messageCount = 0xA1B2;
    rtt.counter = 0xC3D4;
    rtt.m_ack = true;
    return rtt;
}
}

TEST(S_TMessage, NewMessageHeaderDefaults)
{
    // The selector is only bounded, not fixed, so a single construction would say little.
    // Repeating it gives a value outside the range more chances to show.
    for (int i = 0; i < 200; ++i) {
        S_TMessage message(7);
        EXPECT_EQ(message.GetType(), 7);
        EXPECT_EQ(message.m_size, 20u);
        EXPECT_EQ(message.GetSize(), 20u);
        EXPECT_EQ(message.m_protocolConstant, TDeployment::kProtocolConstant);
        EXPECT_LT(message.m_cipherSelector, 65535);
        EXPECT_EQ(message.m_senderId, 0u);
        EXPECT_EQ(message.m_cipher, C_TAESCipher::GetDefault());
        EXPECT_TRUE(message.ToString().isEmpty());
    }
}

TEST(S_TMessage, EveryConstructionAndDestructionIsCounted)
{
    const int created = GetInstanceCreatedCount(QStringLiteral("S_TMessage"));
    const int live = LiveMessages();
    {
        S_TRtt onStack;
        S_TRtt copied(onStack);
        std::unique_ptr<S_TMessage> onHeap(new S_TMessage(1));
        std::unique_ptr<S_TMessage> clone(S_TMessage::Clone(onHeap.get()));
        // The copy constructor and Clone have to count like ordinary construction, and derived
        // objects count under the base class name: two on the stack and two on the heap make four.
        EXPECT_EQ(LiveMessages(), live + 4);
    }
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("S_TMessage")), created + 4);
    EXPECT_EQ(LiveMessages(), live);
}

TEST(S_TRtt, NewProbeIsZeroWithSize41)
{
    S_TRtt rtt;
    EXPECT_EQ(rtt.GetType(), 130);
    // 20 header bytes plus a body of 4 + 4 + 8 + 2 + 2 + 1 = 21.
    EXPECT_EQ(rtt.GetSize(), 41u);
    EXPECT_EQ(rtt.m_sendTime, 0u);
    EXPECT_EQ(rtt.m_timeBetweenTwoMessage, 0u);
    EXPECT_EQ(rtt.m_packet_size, 0u);
    EXPECT_EQ(rtt.m_messageCount, 0);
    EXPECT_EQ(rtt.counter, 0);
    EXPECT_FALSE(rtt.m_ack);
}

TEST(S_TRtt, TextForm)
{
    S_TRtt rtt;
    rtt.m_timeBetweenTwoMessage = 2500;
    // Larger than 32 bits can hold, so a narrowed packet size would change the text.
    rtt.m_packet_size = 12345678901ull;
    rtt.counter = 65535;
    EXPECT_EQ(rtt.ToString(), QStringLiteral("RTT m_timeBetweenTwoMessage(2500) m_packet_size(12345678901) m_ack (false) counter (65535) "));
    rtt.m_ack = true;
    EXPECT_EQ(rtt.ToString(), QStringLiteral("RTT m_timeBetweenTwoMessage(2500) m_packet_size(12345678901) m_ack (true) counter (65535) "));
}

TEST(S_TRtt, BodyBytesAreLittleEndianAtTheirOffsets)
{
    const S_TRtt rtt = FilledProbe();
    // Two spare bytes and the 0xEE fill expose a write before offset 20 or after offset 40. The
    // writer returns the offset just past its last byte, 41, not the number of bytes written.
    QByteArray frame(static_cast<int>(rtt.GetSize()) + 2, '\xEE');
    EXPECT_EQ(rtt.ChildToByte(frame), 41);
    const QByteArray expected = QByteArray::fromHex("04030201" "280a0000" "8877665544332211" "b2a1" "d4c3" "01");
    EXPECT_EQ(frame.mid(20, 21).toHex(), expected.toHex());
    EXPECT_EQ(frame.left(20), QByteArray(20, '\xEE'));  // the header is the codec's
    EXPECT_EQ(frame.mid(41), QByteArray(2, '\xEE'));

    S_TRtt read;
    EXPECT_EQ(read.ChildFromByte(frame, 20), 41);
    EXPECT_EQ(read.m_sendTime, rtt.m_sendTime);
    EXPECT_EQ(read.m_timeBetweenTwoMessage, rtt.m_timeBetweenTwoMessage);
    EXPECT_EQ(read.m_packet_size, rtt.m_packet_size);
    EXPECT_EQ(read.m_messageCount, rtt.m_messageCount);
    EXPECT_EQ(read.counter, rtt.counter);
    EXPECT_TRUE(read.m_ack);
}

TEST(S_TRtt, AnyNonZeroAckByteReadsTrue)
{
    QByteArray body(21, '\0');
    body[20] = '\x80';
    S_TRtt read;
    EXPECT_EQ(read.ChildFromByte(body, 0), 21);
    EXPECT_TRUE(read.m_ack);
}

TEST(S_TRtt, ShortBodyFailsTheReadAndTooSmallBufferFailsTheWrite)
{
    S_TRtt read;
    // The body needs 21 bytes. 20 bytes from offset 0 and 41 bytes from offset 21 are both one
    // short, while 41 bytes from offset 20 fit exactly.
    EXPECT_EQ(read.ChildFromByte(QByteArray(20, '\0'), 0), kFieldFailed);
    EXPECT_EQ(read.ChildFromByte(QByteArray(41, '\0'), 21), kFieldFailed);
    EXPECT_EQ(read.ChildFromByte(QByteArray(41, '\0'), -1), kFieldFailed);
    EXPECT_EQ(read.ChildFromByte(QByteArray(41, '\0'), 20), 41);

    // Nothing is written past the buffer's end, and the frame writer refuses the result.
    const S_TRtt rtt = FilledProbe();
    QByteArray small(30, 'x');
    EXPECT_EQ(rtt.ChildToByte(small), kFieldFailed);
    EXPECT_EQ(small.size(), 30);
}

TEST(S_TRtt, CloneCopiesHeaderAndBodyWithTheKeylessContext)
{
    S_TRtt source = FilledProbe();
    source.m_senderId = 0x0102030405060708ull;
    source.m_cipherSelector = 4242;
    source.m_protocolConstant = 77;
    C_TAESCipher connectionContext;
    connectionContext.SetKey(QStringLiteral("000102030405060708090a0b0c0d0e0f"));
    // The clone must come out with the default context rather than this pointer, so it doesn't
    // depend on how long connectionContext lives.
    source.m_cipher = &connectionContext;

    std::unique_ptr<S_TMessage> copy(S_TMessage::Clone(&source));
    S_TRtt* rtt = dynamic_cast<S_TRtt*>(copy.get());
    ASSERT_NE(rtt, nullptr);
    EXPECT_EQ(rtt->GetType(), 130);
    EXPECT_EQ(rtt->m_size, 41u);
    EXPECT_EQ(rtt->m_senderId, source.m_senderId);
    EXPECT_EQ(rtt->m_cipherSelector, 4242);
    EXPECT_EQ(rtt->m_protocolConstant, 77u);
    EXPECT_EQ(rtt->m_cipher, C_TAESCipher::GetDefault());
    // The text covers four of the six body fields; the send time and the message count are missing
    // from it and are compared separately.
    EXPECT_EQ(rtt->ToString(), source.ToString());
    EXPECT_EQ(rtt->m_sendTime, source.m_sendTime);
    EXPECT_EQ(rtt->m_messageCount, source.m_messageCount);

    EXPECT_EQ(S_TMessage::Clone(nullptr), nullptr);
}

TEST(S_TRtt, CopyToAnotherClassChangesNothing)
{
    const S_TRtt source = FilledProbe();
    S_TMessage other(1);
    source.CopyTo(&other);
    source.CopyTo(nullptr);
    EXPECT_EQ(other.GetType(), 1);
    EXPECT_EQ(other.m_size, 20u);
}
