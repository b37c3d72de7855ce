// Transfers beyond 2 GiB: 64-bit offsets and byte counts on sparse files, and memory that a
// peer's announced size cannot make the receiver take.
#include "c_tresourcepacketizer.h"
#include "c_tresourceunpacketizer.h"
#include "tpackettesting.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PacketTesting;

namespace large_packet_test {

// Above the signed 32-bit limit of 2147483647 but within quint32, so an offset or count held in an
// int would go wrong.
constexpr quint32 kSize = 3000000000u;
constexpr quint32 kLastIndex = 2142857;  // 200 bytes at 2,999,999,800

class LargeResourceTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TakeLines();
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_dir.path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTemp); }

    s_TPacketDescription Description() const
    {
        s_TPacketDescription d;
        // A placeholder of valid length that matches no content; these tests do not complete a
        // transfer.
        d.m_md5 = QByteArray(16, 'm');
        d.m_dataSize = kSize;
        d.m_resID = 4;
        d.m_type = 1;
        return d;
    }
    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
};

TEST_F(LargeResourceTransfer, ASenderFromADescriptionReadsItsLastPacketsAtTheirOffsets)
{
    const QString path = m_dir.filePath("sparse.bin");
    const QByteArray before = Data(1400, 11);
    const QByteArray last = Data(200, 12);
    {
        // The inner scope closes the file, so the written bytes are on it before the sender reads.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kSize));  // sparse: no data blocks
        // The offset of the last packet but one: 2142856 * 1400. The 200 bytes of the last packet
        // follow directly and end at kSize.
        ASSERT_TRUE(file.seek(2999998400LL));
        ASSERT_EQ(file.write(before), 1400);
        ASSERT_EQ(file.write(last), 200);
        ASSERT_EQ(file.size(), qint64(kSize));
    }
    C_TResourcePacketizer sender(Description(), path);
    EXPECT_EQ(sender.GetState(), 0);
    // 3000000000 / 1400 is a little over 2142857, and the short rest takes one more packet.
    EXPECT_EQ(sender.GetPacketCount(), 2142858);
    // Taken from the description, not read from the file.
    EXPECT_EQ(sender.GetDescription().m_md5, QByteArray(16, 'm'));
    EXPECT_EQ(sender.GetProgressBytes(), 0);
    // First index and number of packets. 2142856 + 2 just reaches the packet count of 2142858, so
    // this is the last range of two that fits.
    std::unique_ptr<C_TResourcePacketizer> range = sender.CreatePacketsFor(kLastIndex - 1, 2);
    ASSERT_NE(range, nullptr);
    s_TResourcePacket packet;
    ASSERT_TRUE(range->GetNextPacket(packet));
    EXPECT_EQ(packet.m_index, kLastIndex - 1);
    EXPECT_EQ(packet.m_data, before);
    ASSERT_TRUE(range->GetNextPacket(packet));
    EXPECT_EQ(packet.m_index, kLastIndex);
    EXPECT_EQ(packet.m_data, last);
    EXPECT_FALSE(range->GetNextPacket(packet));
    // One index further the range would end at 2142859, past the packet count. It is refused
    // whole, not shortened to the one packet that exists.
    EXPECT_EQ(sender.CreatePacketsFor(kLastIndex, 2), nullptr);
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourcePacketizer::CreatePacketsFor > 2142857 + 2 outside file size"});
    // Whole, it is more than one array holds.
    EXPECT_TRUE(sender.GetData().isEmpty());
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourcePacketizer::GetData() data too big for memory 3000000000"});
}

// The last packet comes first, so the receiver has to place it by its index and not by what has
// arrived before.
TEST_F(LargeResourceTransfer, AReceiverInATemporaryFileWritesTheLastPacketAtItsOffset)
{
    C_TResourceUnPacketizer receiver(Description(), false);
    EXPECT_EQ(receiver.GetState(), 0);  // the file is sparse
    EXPECT_FALSE(receiver.IsInMemory());
    const QByteArray last = Data(200, 13);
    const S_TResourceData message = Message(kLastIndex, last);
    ASSERT_TRUE(receiver.AddPacket(&message));
    // Progress counts received bytes, not the size of the file, which is already full length.
    EXPECT_EQ(receiver.GetProgressBytes(), 200);
    // A second handle reads while the receiver is still alive, so the packet must have reached the
    // file and not wait in a buffer.
    QFile file(receiver.GetFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), qint64(kSize));
    ASSERT_TRUE(file.seek(2999999800LL));
    // Asks for more than the 200 bytes that remain, which also shows that nothing follows them.
    EXPECT_EQ(file.read(300), last);
    quint32 first = 0, count = 0;
    ASSERT_TRUE(receiver.GetMissing(first, count));
    EXPECT_EQ(first, 0u);
    // The gap runs from 0 up to the packet before the last, so its length equals kLastIndex.
    EXPECT_EQ(count, kLastIndex);
    // Whole, it is more than one array holds: empty, with a line.
    EXPECT_TRUE(receiver.GetData().isEmpty());
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer::GetData() data too big for memory 3000000000"});
}

TEST_F(LargeResourceTransfer, MemoryBeyondAnArrayIsRefused)
{
    // 0x80000000 is the smallest size beyond a signed 32-bit count, 0xFFFFFFFF the largest a
    // description can announce.
    for (quint32 size : {kSize, 0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(size);
        s_TPacketDescription d = Description();
        d.m_dataSize = size;
        C_TResourceUnPacketizer receiver(d, true);
        // Taking the line here also proves that the constructor wrote just this one and that the
        // previous size left none behind.
        EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer() Cannot reserve memory size " + QString::number(size)});
        EXPECT_EQ(receiver.GetState(), 3);
        EXPECT_TRUE(receiver.IsInMemory());
        EXPECT_TRUE(receiver.GetData().isEmpty());
        const S_TResourceData first = Message(0, Data(1400));
        // The packet itself fits the rule for index 0, so the refusal comes from the state alone.
        EXPECT_FALSE(receiver.AddPacket(&first));
        EXPECT_EQ(receiver.GetProgressBytes(), 0);
        EXPECT_FALSE(receiver.HasData());
        EXPECT_FALSE(receiver.IsValid());
        // Reset does not make it usable.
        receiver.Reset();
        EXPECT_EQ(receiver.GetState(), 3);
        EXPECT_FALSE(receiver.AddPacket(&first));
    }
    // Covers the last size: GetData, AddPacket, IsValid and Reset on a refused receiver write no
    // further lines.
    EXPECT_TRUE(TakeLines().isEmpty());
}
}  // namespace large_packet_test
