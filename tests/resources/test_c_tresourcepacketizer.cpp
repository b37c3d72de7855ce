// The sending end and the packet rule: how data of every size is cut, what each source hands
// out, and how a changed or missing source file is reported.
#include "c_tresourcepacketizer.h"
#include "c_tresourceunpacketizer.h"
#include "tpackettesting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace PacketTesting;

namespace packetizer_test {

// Takes packets until GetNextPacket returns false and leaves the sender at its end, so a second
// drain needs Reset first. False also means a failure, so callers check the number of packets or
// the state too.
QList<s_TResourcePacket> Drain(C_TResourcePacketizer& sender)
{
    QList<s_TResourcePacket> out;
    s_TResourcePacket packet;
    while (sender.GetNextPacket(packet)) out << packet;
    return out;
}

class ResourcePacketizer : public ::testing::Test
{
protected:
    void SetUp() override { TakeLines(); }
    // Only builds a path inside the test's own folder; nothing is created, which the tests with
    // missing files rely on.
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// ---- the packet rule -------------------------------------------------------------------

struct S_RuleCase
{
    qint64 size;
    int count;
    int lastLength;  // -1: no packet
};

TEST_F(ResourcePacketizer, EverySizeIsCutByThePacketRuleAndComesBackWholeInReverseOrder)
{
    // The count is the size divided by 1400, rounded up: 1400 bytes are one packet with no empty
    // one after it, and 1401 are two. The last case is 10485767 bytes: 7489 whole packets take
    // 10484600, and the 7490th carries the remaining 1167.
    const S_RuleCase cases[] = {{0, 0, -1},    {1, 1, 1},       {1399, 1, 1399},
                                {1400, 1, 1400}, {1401, 2, 1},  {2800, 2, 1400},
                                {10 * 1024 * 1024 + 7, 7490, 10 * 1024 * 1024 + 7 - 7489 * 1400}};
    for (const S_RuleCase& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = Data(c.size, quint32(c.size));
        const QString path = Path(QString::number(c.size));
        ASSERT_TRUE(WriteFile(path, bytes));
        C_TResourcePacketizer fromMemory(5, bytes);
        C_TResourcePacketizer fromFile(5, 3, path);
        // Bytes in memory and the same bytes in a file must give the same count, digest and
        // packets.
        for (C_TResourcePacketizer* sender : {&fromMemory, &fromFile}) {
            SCOPED_TRACE(sender->IsInMemory() ? "memory" : "file");
            EXPECT_EQ(sender->GetPacketCount(), c.count);
            EXPECT_EQ(sender->GetDescription().m_dataSize, quint32(c.size));
            EXPECT_EQ(sender->GetDescription().m_md5, Md5(bytes));
            EXPECT_EQ(sender->GetDescription().m_md5.size(), 16);
            const QList<s_TResourcePacket> packets = Drain(*sender);
            ASSERT_EQ(packets.size(), c.count);
            for (int i = 0; i < packets.size(); ++i) {
                EXPECT_EQ(packets[i].m_index, quint32(i));
                // Only the last packet may be short, since a receiver works out a packet's place
                // from its index times 1400.
                if (i + 1 < packets.size()) { EXPECT_EQ(packets[i].m_data.size(), 1400); }
            }
            if (c.count > 0) { EXPECT_EQ(packets.last().m_data.size(), c.lastLength); }
            EXPECT_EQ(sender->GetProgressBytes(), c.size);
            EXPECT_EQ(sender->GetState(), 0);

            // Reverse order, into both kinds of receiver.
            for (bool inMemory : {true, false}) {
                C_TResourceUnPacketizer receiver(sender->GetDescription(), inMemory);
                // The short last packet arrives first, so a receiver that simply appended would
                // end up with the wrong bytes.
                for (int i = packets.size() - 1; i >= 0; --i) {
                    const S_TResourceData message = Message(packets[i]);
                    ASSERT_TRUE(receiver.AddPacket(&message));
                }
                // Size 0 sends no packets, and a receiver for it is not valid even though nothing
                // is missing.
                if (c.size == 0) {
                    EXPECT_FALSE(receiver.IsValid());
                } else {
                    EXPECT_TRUE(receiver.IsValid());
                    EXPECT_EQ(receiver.GetData(), bytes);
                    EXPECT_EQ(receiver.GetProgressBytes(), c.size);
                }
            }
        }
        EXPECT_EQ(fromMemory.GetDescription().m_type, 0u);  // bytes in memory carry type 0
        EXPECT_EQ(fromFile.GetDescription().m_type, 3u);
        // Both senders were drained above, so GetData gives the whole data regardless of the
        // sending position.
        EXPECT_EQ(fromFile.GetData(), bytes);
        EXPECT_EQ(fromMemory.GetData(), bytes);
        EXPECT_EQ(fromFile.GetFileName(), path);
        EXPECT_TRUE(fromMemory.GetFileName().isEmpty());
    }
    EXPECT_TRUE(TakeLines().isEmpty());
}

// ---- the sources ------------------------------------------------------------------------

TEST_F(ResourcePacketizer, SourcesAndTheirValidity)
{
    const QByteArray bytes = Data(3000);
    ASSERT_TRUE(WriteFile(Path("a"), bytes));
    C_TResourcePacketizer file(9, 4, Path("a"));
    EXPECT_EQ(file.GetKind(), 0);
    EXPECT_FALSE(file.IsInMemory());
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetDescription().m_resID, 9u);

    C_TResourcePacketizer memory(9, bytes);
    EXPECT_TRUE(memory.IsInMemory());
    EXPECT_TRUE(memory.IsValid());
    // Empty data is not valid at the sending end either, as at the receiving end.
    C_TResourcePacketizer empty(9, QByteArray());
    EXPECT_FALSE(empty.IsValid());

    // Prepared packets hand themselves out with their own indices, and are not valid data.
    s_TResourcePacket a;
    // The indices run backwards and the payloads are five bytes long, so this shows prepared
    // packets going out in list order without the packet rule being applied to them.
    a.m_index = 7;
    a.m_data = "seven";
    s_TResourcePacket b;
    b.m_index = 3;
    b.m_data = "three";
    C_TResourcePacketizer prepared(9, 4, QList<s_TResourcePacket>{a, b});
    EXPECT_EQ(prepared.GetPacketCount(), 2);
    EXPECT_FALSE(prepared.IsValid());
    // There is no whole to describe, so the size is 0 and the digest is empty rather than the MD5
    // of nothing.
    EXPECT_EQ(prepared.GetDescription().m_dataSize, 0u);
    EXPECT_TRUE(prepared.GetDescription().m_md5.isEmpty());
    EXPECT_EQ(prepared.GetDescription().m_type, 4u);
    const QList<s_TResourcePacket> out = Drain(prepared);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].m_index, 7u);
    EXPECT_EQ(out[0].m_data, "seven");
    EXPECT_EQ(out[1].m_index, 3u);
    // No range can be cut from prepared packets. Unlike a range out of bounds, this writes no
    // line, as the empty log at the end shows.
    EXPECT_EQ(prepared.CreatePacketsFor(0, 1), nullptr);
    prepared.Reset();
    // Reset goes back to the first prepared packet and keeps the list.
    EXPECT_EQ(Drain(prepared).size(), 2);
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_F(ResourcePacketizer, ProgressCountsBytesHandedOut)
{
    C_TResourcePacketizer sender(1, Data(2500));
    s_TResourcePacket packet;
    // The list starts with the value before the first packet. 2500 bytes go out as 1400 and 1100,
    // which gives 0, 1400, 2500.
    QList<qint64> progress{sender.GetProgressBytes()};
    while (sender.GetNextPacket(packet)) progress << sender.GetProgressBytes();
    EXPECT_EQ(progress, (QList<qint64>{0, 1400, 2500}));
    sender.Reset();
    EXPECT_EQ(sender.GetProgressBytes(), 0);
    EXPECT_TRUE(sender.GetNextPacket(packet));
    EXPECT_EQ(packet.m_index, 0u);
}

TEST_F(ResourcePacketizer, CreatePacketsForCutsARangeOfEitherSource)
{
    const QByteArray bytes = Data(9 * 1400 + 33);  // 10 packets
    ASSERT_TRUE(WriteFile(Path("ten"), bytes));
    C_TResourcePacketizer file(6, 2, Path("ten"));
    C_TResourcePacketizer memory(6, bytes);
    for (C_TResourcePacketizer* sender : {&file, &memory}) {
        SCOPED_TRACE(sender->IsInMemory() ? "memory" : "file");
        // 8 + 5 is 13, past the 10 packets. The whole request is refused instead of being trimmed
        // to the two packets that exist.
        EXPECT_EQ(sender->CreatePacketsFor(8, 5), nullptr);
        EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourcePacketizer::CreatePacketsFor > 8 + 5 outside file size"});
        // In 32 bits this sum would come out as 1, which would look like a range inside the 10
        // packets.
        EXPECT_EQ(sender->CreatePacketsFor(0xFFFFFFFFu, 2), nullptr);  // no wrap past u32
        TakeLines();
        // 8 + 2 is exactly the packet count, the largest end that is accepted. The caller owns the
        // returned sender.
        std::unique_ptr<C_TResourcePacketizer> range = sender->CreatePacketsFor(8, 2);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->GetPacketCount(), 2);
        EXPECT_EQ(range->GetDescription().m_resID, 6u);
        EXPECT_EQ(range->GetDescription().m_type, sender->GetDescription().m_type);
        const QList<s_TResourcePacket> packets = Drain(*range);
        ASSERT_EQ(packets.size(), 2);
        // A range keeps the indices of the whole data instead of starting at 0, so a receiver can
        // put its packets where they belong.
        EXPECT_EQ(packets[0].m_index, 8u);
        EXPECT_EQ(packets[0].m_data, bytes.mid(8 * 1400, 1400));
        EXPECT_EQ(packets[1].m_index, 9u);
        // The range ends with the short last packet, whose payload is the remaining 33 bytes.
        EXPECT_EQ(packets[1].m_data, bytes.mid(9 * 1400));
        // The sender's own position is untouched.
        EXPECT_EQ(sender->GetProgressBytes(), 0);
        EXPECT_EQ(sender->GetState(), 0);
    }
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_F(ResourcePacketizer, ARangeOfAFileReadsEachPacketAsItIsHandedOut)
{
    const QByteArray bytes = Data(6 * 1400);
    ASSERT_TRUE(WriteFile(Path("range"), bytes));
    C_TResourcePacketizer sender(3, 1, Path("range"));
    // Packets 2, 3 and 4, which are bytes 2800 to 6999 of the file.
    std::unique_ptr<C_TResourcePacketizer> range = sender.CreatePacketsFor(2, 3);
    ASSERT_NE(range, nullptr);
    EXPECT_FALSE(range->IsValid());  // a part of the data, never the whole
    s_TResourcePacket packet;
    ASSERT_TRUE(range->GetNextPacket(packet));
    EXPECT_EQ(packet.m_data, bytes.mid(2 * 1400, 1400));
    // Progress counts what this range has handed out, not the offset in the file, which would be
    // 4200 by now.
    EXPECT_EQ(range->GetProgressBytes(), 1400);
    // Bytes rewritten in place after the range was made are what it sends.
    const QByteArray later(1400, 'L');
    {
        // ReadWrite keeps the existing content, where WriteOnly would empty the file. The block
        // closes the file, so the new bytes are written out before the range reads on.
        QFile file(Path("range"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Offset 4200 is the start of packet 3, the next one the range hands out. The file's size
        // does not change.
        ASSERT_TRUE(file.seek(3 * 1400));
        ASSERT_EQ(file.write(later), 1400);
    }
    ASSERT_TRUE(range->GetNextPacket(packet));
    EXPECT_EQ(packet.m_index, 3u);
    EXPECT_EQ(packet.m_data, later);
    // Reset starts the range again without reading the file whole.
    range->Reset();
    EXPECT_EQ(Drain(*range).size(), 3);
    // A range of a file that can no longer be opened is none, and the sender says why.
    ASSERT_TRUE(QFile::remove(Path("range")));
    EXPECT_EQ(sender.CreatePacketsFor(0, 1), nullptr);
    // The failure to open is recorded in the sender that was asked, since there is no range object
    // to carry it.
    EXPECT_EQ(sender.GetState(), 2);
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourcePacketizer::C_TResourcePacketizer() Cannot read file " + Path("range")});
}

TEST_F(ResourcePacketizer, AFileThatGrowsStopsAtTheNextHundredthPacket)
{
    const QByteArray bytes = Data(150 * 1400);
    ASSERT_TRUE(WriteFile(Path("grows"), bytes));
    C_TResourcePacketizer sender(1, 0, Path("grows"));
    s_TResourcePacket packet;
    // Packet 0 is taken before the file grows, so the loop below starts at index 1.
    ASSERT_TRUE(sender.GetNextPacket(packet));
    {
        QFile file(Path("grows"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    }
    QList<quint32> indices;
    while (sender.GetNextPacket(packet)) indices << packet.m_index;
    // Packets 1 to 99 still go out although the file has already changed. The change is noticed
    // when packet 100 is due, and the sender stops there with state 3.
    ASSERT_EQ(indices.size(), 99);
    EXPECT_EQ(indices.first(), 1u);
    EXPECT_EQ(indices.last(), 99u);
    EXPECT_EQ(sender.GetState(), 3);
    EXPECT_FALSE(sender.GetNextPacket(packet));  // it does not advance past the check
    // In state 3 no range is cut either, although packet 0 is within bounds and the file can be
    // opened.
    EXPECT_EQ(sender.CreatePacketsFor(0, 1), nullptr);
    EXPECT_TRUE(TakeLines().isEmpty());  // the change is reported by the state alone

    // Reset reads the file again: its new size and digest.
    sender.Reset();
    EXPECT_EQ(sender.GetState(), 0);
    EXPECT_EQ(sender.GetDescription().m_dataSize, quint32(bytes.size() + 4));
    EXPECT_EQ(sender.GetDescription().m_md5, Md5(bytes + "more"));
    // The 150 full packets are followed by one with the 4 added bytes.
    EXPECT_EQ(sender.GetPacketCount(), 151);
}

TEST_F(ResourcePacketizer, AFileCutShortIsNotSentAsShortPackets)
{
    const QByteArray bytes = Data(30 * 1400);
    ASSERT_TRUE(WriteFile(Path("shrinks"), bytes));
    C_TResourcePacketizer sender(1, 0, Path("shrinks"));
    s_TResourcePacket packet;
    ASSERT_TRUE(sender.GetNextPacket(packet));
    // 14005 bytes are left: packets 0 to 9 are whole, and only 5 bytes of packet 10 remain.
    ASSERT_TRUE(QFile::resize(Path("shrinks"), 10 * 1400 + 5));
    // Starts at 1 for the packet taken before the cut.
    int handed = 1;
    while (sender.GetNextPacket(packet)) {
        EXPECT_EQ(packet.m_data.size(), 1400) << packet.m_index;
        ++handed;
    }
    // Packet 10 is refused rather than sent with 5 bytes. With 30 packets the check at the
    // hundredth is not reached, so the read itself has to notice the loss.
    EXPECT_EQ(handed, 10);
    EXPECT_EQ(sender.GetState(), 3);
}

TEST_F(ResourcePacketizer, AnUnreadableFileGivesStateTwo)
{
    const QString missing = Path("nowhere/missing.png");
    const QString line = "ERROR C_TResourcePacketizer::C_TResourcePacketizer() Cannot read file " + missing;
    C_TResourcePacketizer fromPath(1, 0, missing);
    // Describes 10 bytes, which is one packet, so that this sender has a count above 0 with no
    // file behind it.
    s_TPacketDescription description = Describe(Data(10));
    C_TResourcePacketizer fromDescription(description, missing);
    C_TResourcePacketizer folder(1, 0, m_dir.path());  // a folder is no readable file either
    // The inner parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(TakeLines(), (QStringList{line, line,
                                        "ERROR C_TResourcePacketizer::C_TResourcePacketizer() Cannot read file "
                                            + m_dir.path()}));
    for (C_TResourcePacketizer* sender : {&fromPath, &fromDescription}) {
        EXPECT_EQ(sender->GetState(), 2);
        EXPECT_FALSE(sender->IsValid());
        // Nothing to hand out, whatever count the description gives.
        s_TResourcePacket packet;
        EXPECT_FALSE(sender->GetNextPacket(packet));
        // Without an open file the sender reports itself as in memory and gives no file name, so
        // these two answers do not show that it holds data; the state does.
        EXPECT_TRUE(sender->IsInMemory());
        EXPECT_TRUE(sender->GetFileName().isEmpty());
        EXPECT_EQ(sender->CreatePacketsFor(0, 1), nullptr);
    }
    // A sender made from the path alone knows no size and has 0 packets, while the one given a
    // description keeps its count of 1.
    EXPECT_EQ(fromPath.GetPacketCount(), 0);
    // The description's own fields stay.
    EXPECT_EQ(fromDescription.GetDescription().m_md5, description.m_md5);
    EXPECT_EQ(fromDescription.GetPacketCount(), 1);
    // Reset tries again, with the same line, and finds the file once it is there.
    fromPath.Reset();
    EXPECT_EQ(TakeLines(), QStringList{line});
    EXPECT_EQ(fromPath.GetState(), 2);
    // The parent folder does not exist yet, so it is made before the file is written.
    QDir().mkpath(Path("nowhere"));
    ASSERT_TRUE(WriteFile(missing, Data(1500)));
    // The path is kept through the failures although GetFileName was empty, so Reset can find the
    // file now. Its 1500 bytes give packets of 1400 and 100.
    fromPath.Reset();
    EXPECT_EQ(fromPath.GetState(), 0);
    EXPECT_EQ(fromPath.GetPacketCount(), 2);
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_F(ResourcePacketizer, ADescriptionAndItsFileAreTakenAsDescribed)
{
    const QByteArray bytes = Data(5000);
    ASSERT_TRUE(WriteFile(Path("described"), bytes));
    s_TPacketDescription description = Describe(bytes, 12, 200);
    C_TResourcePacketizer sender(description, Path("described"));
    EXPECT_EQ(sender.GetState(), 0);
    // 5000 bytes are three packets of 1400 and one of 800.
    EXPECT_EQ(sender.GetPacketCount(), 4);
    EXPECT_EQ(sender.GetDescription().m_resID, 12u);
    EXPECT_EQ(sender.GetDescription().m_type, 200u);
    // The receiver checks against the digest from the description, so it becomes valid only if the
    // bytes read from the file are the ones described.
    C_TResourceUnPacketizer receiver(sender.GetDescription(), true);
    s_TResourcePacket packet;
    while (sender.GetNextPacket(packet)) {
        const S_TResourceData message = Message(packet);
        ASSERT_TRUE(receiver.AddPacket(&message));
    }
    EXPECT_TRUE(receiver.IsValid());
}
}  // namespace packetizer_test
