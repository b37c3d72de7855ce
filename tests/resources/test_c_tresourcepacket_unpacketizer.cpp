// The receiving end: packets checked by index and length, duplicates, the MD5 of the whole,
// the temporary file or the memory it keeps the bytes in, and the copy it saves.
#include "c_tresourcepacketizer.h"
#include "c_tresourceunpacketizer.h"
#include "tpackettesting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PacketTesting;

namespace unpacketizer_test {

// Points the temporary folder somewhere for the test's lifetime.
class C_TScopedTempPath
{
public:
    // Both members are filled before the body runs, so they hold the environment as it was before
    // TMPDIR is overwritten. The separate flag is needed because qgetenv returns an empty array
    // both for an unset variable and for one set to nothing.
    explicit C_TScopedTempPath(const QString& path) : m_old(qgetenv("TMPDIR")), m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        // On Unix Qt looks TMPDIR up whenever it is asked for the temporary folder, so this
        // affects objects made from here on. The change holds for the whole process, not just this
        // object.
        qputenv("TMPDIR", path.toUtf8());
    }
    ~C_TScopedTempPath()
    {
        // A variable that was not set has to be removed again; writing back the empty array would
        // leave it set but empty.
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray m_old;
    bool m_had;
};

// The parameter picks the storage, true for memory and false for a temporary file, and each TEST_P
// below runs once with either. The same expectations therefore hold both kinds to one behaviour.
class ResourceUnPacketizer : public ::testing::TestWithParam<bool>
{
protected:
    // Drops log lines left by earlier tests, since the tests compare the complete list of lines
    // they caused.
    void SetUp() override { TakeLines(); }
    bool InMemory() const { return GetParam(); }
    // Sends any payload under any index, for the packets that must be refused or are corrupt;
    // AddPacketOf cuts the right payload out of the bytes instead. The message is a local, so the
    // pointer is good only during the call.
    bool Add(C_TResourceUnPacketizer& receiver, quint32 index, const QByteArray& payload)
    {
        const S_TResourceData message = Message(index, payload);
        return receiver.AddPacket(&message);
    }
    bool AddPacketOf(C_TResourceUnPacketizer& receiver, const QByteArray& bytes, quint32 index)
    {
        const S_TResourceData message = PacketOf(bytes, index);
        return receiver.AddPacket(&message);
    }
    QTemporaryDir m_dir;
    // Must stay declared after m_dir, whose path it reads while being initialised. Members are
    // destroyed in reverse, so TMPDIR is restored before the folder is deleted.
    C_TScopedTempPath m_temp{m_dir.path()};
    const QByteArray m_bytes = Data(1401);  // two packets: 1400 and 1 bytes
};

TEST_P(ResourceUnPacketizer, ADuplicateIsWarnedOnceAndCountedOnce)
{
    C_TResourceUnPacketizer receiver(Describe(m_bytes), InMemory());
    EXPECT_FALSE(receiver.HasData());
    ASSERT_TRUE(AddPacketOf(receiver, m_bytes, 0));
    EXPECT_TRUE(receiver.HasData());
    EXPECT_EQ(receiver.GetProgressBytes(), 1400);
    // A repeated packet still returns true. It costs one warning, and the progress stays at 1400
    // instead of going to 2800.
    ASSERT_TRUE(AddPacketOf(receiver, m_bytes, 0));
    EXPECT_EQ(TakeLines(), QStringList{"WARNING C_TResourceUnPacketizer::AddPacket > packet 0 was not missing"});
    EXPECT_EQ(receiver.GetProgressBytes(), 1400);
    quint32 first = 0, count = 0;
    // GetMissing gives a run as its first index and its length. With packet 0 of 2 held, that is
    // first 1, count 1; once nothing is missing it returns false.
    ASSERT_TRUE(receiver.GetMissing(first, count));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(receiver.IsValid());
    ASSERT_TRUE(AddPacketOf(receiver, m_bytes, 1));
    EXPECT_EQ(receiver.GetProgressBytes(), 1401);
    EXPECT_FALSE(receiver.GetMissing(first, count));
    EXPECT_TRUE(receiver.IsValid());
    // Asking twice shows that a successful check can be repeated and, with the empty log below,
    // that it writes no line.
    EXPECT_TRUE(receiver.IsValid());
    EXPECT_EQ(receiver.GetData(), m_bytes);
    EXPECT_EQ(receiver.GetState(), 0);
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_P(ResourceUnPacketizer, BadIndicesAndLengthsAreRefusedWithStateThree)
{
    struct S_Case
    {
        const char* what;
        quint32 index;
        int length;
        QString line;
    };
    // For 1401 bytes the only acceptable pairs are index 0 with 1400 bytes and index 1 with 1
    // byte. Each case breaks just one side of that rule, and the index is the first thing refused.
    const QList<S_Case> cases{
        {"index = count", 2, 1, "ERROR C_TResourceUnPacketizer::AddPacket Index overflow 2"},
        {"index far past the count", 0xFFFFFFFFu, 1400, "ERROR C_TResourceUnPacketizer::AddPacket Index overflow 4294967295"},
        {"packet 0 one short", 0, 1399, "ERROR C_TResourceUnPacketizer::AddPacket buffer bad size 1399"},
        {"packet 0 empty", 0, 0, "ERROR C_TResourceUnPacketizer::AddPacket buffer bad size 0"},
        {"last packet whole", 1, 1400, "ERROR C_TResourceUnPacketizer::AddPacket buffer bad size 1400"},
        {"last packet one long", 1, 2, "ERROR C_TResourceUnPacketizer::AddPacket buffer bad size 2"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new receiver for each case, because state 3 stays until Reset and would hide whether
        // the next case sets it.
        C_TResourceUnPacketizer receiver(Describe(m_bytes), InMemory());
        EXPECT_FALSE(Add(receiver, c.index, QByteArray(c.length, 'x')));
        EXPECT_EQ(TakeLines(), QStringList{c.line});
        EXPECT_EQ(receiver.GetState(), 3);
        // Nothing was stored or counted, and nothing more is asked for.
        EXPECT_FALSE(receiver.HasData());
        EXPECT_EQ(receiver.GetProgressBytes(), 0);
        quint32 first = 0, count = 0;
        // Both packets are still missing here, yet the answer is false: state 3 stops the
        // requests, not a lack of gaps.
        EXPECT_FALSE(receiver.GetMissing(first, count));
        // Packets after the failure are still checked and stored.
        EXPECT_TRUE(AddPacketOf(receiver, m_bytes, 1));
        EXPECT_TRUE(AddPacketOf(receiver, m_bytes, 0));
        // Validity follows from the bytes and their digest, not from the state: the receiver is
        // valid here while GetState still returns 3.
        EXPECT_TRUE(receiver.IsValid());
        EXPECT_EQ(receiver.GetData(), m_bytes);
        EXPECT_EQ(receiver.GetState(), 3);
        // Reset makes it ready again, asking for everything.
        receiver.Reset();
        EXPECT_EQ(receiver.GetState(), 0);
        EXPECT_EQ(receiver.GetProgressBytes(), 0);
        ASSERT_TRUE(receiver.GetMissing(first, count));
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(count, 2u);
    }
    C_TResourceUnPacketizer receiver(Describe(m_bytes), InMemory());
    // A null message is refused without a log line and without leaving state 0, unlike a bad index
    // or length.
    EXPECT_FALSE(receiver.AddPacket(nullptr));
    EXPECT_EQ(receiver.GetState(), 0);
    EXPECT_TRUE(TakeLines().isEmpty());
}

TEST_P(ResourceUnPacketizer, AFlippedBitFailsTheDigestUntilTheBytesAreRight)
{
    C_TResourceUnPacketizer receiver(Describe(m_bytes), InMemory());
    QByteArray flipped = m_bytes.left(1400);
    // One bit of byte 700 changes and the length stays 1400, so AddPacket has no reason to refuse
    // it and only the digest can tell.
    flipped[700] = char(flipped[700] ^ 0x10);
    ASSERT_TRUE(Add(receiver, 0, flipped));
    ASSERT_TRUE(AddPacketOf(receiver, m_bytes, 1));
    // IsValid does more than answer: on a mismatch it writes the error line and sets state 3,
    // which also ends the requests for missing packets.
    EXPECT_FALSE(receiver.IsValid());
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer() invalid md5 - data corrupted"});
    EXPECT_EQ(receiver.GetState(), 3);
    quint32 first = 0, count = 0;
    EXPECT_FALSE(receiver.GetMissing(first, count));
    // The check runs again at every call.
    EXPECT_FALSE(receiver.IsValid());
    EXPECT_EQ(TakeLines().size(), 1);
    // The right bytes written again make it valid; other bytes then make it invalid again,
    // because a check that passed holds only for the bytes it read.
    ASSERT_TRUE(AddPacketOf(receiver, m_bytes, 0));
    EXPECT_TRUE(receiver.IsValid());
    ASSERT_TRUE(Add(receiver, 0, flipped));
    // Packet 0 was already held, so writing it again brings duplicate warnings. They are dropped
    // here so that the next comparison sees the digest error alone.
    TakeLines();
    EXPECT_FALSE(receiver.IsValid());
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer() invalid md5 - data corrupted"});
}

TEST_P(ResourceUnPacketizer, EmptyDataHasNoPacketsAndIsNeverValid)
{
    C_TResourceUnPacketizer receiver(Describe(QByteArray()), InMemory());
    EXPECT_EQ(receiver.GetPacketCount(), 0);
    // Starting at 9 proves that the call itself writes the zeros.
    quint32 first = 9, count = 9;
    // With no packets at all the call returns true with a count of 0, so a caller must look at the
    // count as well as the result.
    ASSERT_TRUE(receiver.GetMissing(first, count));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(receiver.IsValid());
    // The count is 0, so even index 0 is past the end. The line names the index, not the empty
    // payload.
    EXPECT_FALSE(Add(receiver, 0, QByteArray()));
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer::AddPacket Index overflow 0"});
    EXPECT_TRUE(receiver.GetData().isEmpty());
}

TEST_P(ResourceUnPacketizer, SaveToFileWritesTheDataHeldWhole)
{
    const QByteArray bytes = Data(3000, 5);
    C_TResourceUnPacketizer receiver(Describe(bytes), InMemory());
    // 3000 bytes make packets of 1400, 1400 and 200 bytes, added here as 2, 1, 0, so the saved
    // file is right only if each went to its own place.
    for (quint32 i = 0; i < 3; ++i) ASSERT_TRUE(AddPacketOf(receiver, bytes, 2 - i));
    ASSERT_TRUE(receiver.IsValid());
    const QString target = m_dir.filePath("saved.bin");
    ASSERT_TRUE(WriteFile(target, Data(10000, 9)));  // a longer file is replaced, not overwritten in place
    ASSERT_TRUE(receiver.SaveToFile(target));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);

    // A path under a regular file cannot be written: false and no file.
    const QString blocked = target + "/under.bin";
    EXPECT_FALSE(receiver.SaveToFile(blocked));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer::SaveToFile() Cannot write " + blocked});
    // The failed save leaves the file saved before it as it was.
    EXPECT_EQ(QFileInfo(target).size(), 3000);
}

TEST_P(ResourceUnPacketizer, TheBytesLiveInATemporaryFileOrInMemory)
{
    C_TResourceUnPacketizer receiver(Describe(m_bytes, 8, 2), InMemory());
    EXPECT_EQ(receiver.GetKind(), 1);
    EXPECT_EQ(receiver.GetPacketCount(), 2);
    EXPECT_EQ(receiver.GetDescription().m_resID, 8u);
    EXPECT_EQ(receiver.GetDescription().m_type, 2u);
    EXPECT_EQ(receiver.IsInMemory(), InMemory());
    EXPECT_EQ(receiver.GetState(), 0);
    const QString name = receiver.GetFileName();
    if (InMemory()) {
        EXPECT_TRUE(name.isEmpty());
        // Memory storage must not even create a file, and m_dir is empty unless the receiver put
        // something there.
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        return;
    }
    // In the temporary folder, at the data's size at once, and gone with the object.
    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    // The file has its full size before any packet arrives, so packets can be written in any
    // order.
    EXPECT_EQ(QFileInfo(name).size(), 1401);
    {
        // Two receivers for the same data must not share a file, and the end of the second must
        // leave the first one's file in place.
        C_TResourceUnPacketizer second(Describe(m_bytes), false);
        EXPECT_NE(second.GetFileName(), name);
    }
    EXPECT_TRUE(QFileInfo::exists(name));
    // Packet 1 goes in first and is looked for at offset 1 × 1400, through a separate QFile while
    // the receiver is still alive.
    ASSERT_TRUE(AddPacketOf(receiver, m_bytes, 1));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(1400));
    EXPECT_EQ(file.read(1), m_bytes.mid(1400));
    file.close();
    // Made on the heap so that the test decides when it is destroyed; the name is taken beforehand
    // because the object cannot be asked afterwards.
    auto* moved = new C_TResourceUnPacketizer(Describe(m_bytes), false);
    const QString movedName = moved->GetFileName();
    EXPECT_TRUE(QFileInfo::exists(movedName));
    delete moved;
    EXPECT_FALSE(QFileInfo::exists(movedName));
}

INSTANTIATE_TEST_SUITE_P(Storage, ResourceUnPacketizer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // This becomes the end of the test's name, where gtest accepts only
                             // letters, digits and underscores.
                             return std::string(info.param ? "InMemory" : "InTemporaryFile");
                         });

TEST(ResourceUnPacketizerFallback, WithoutATemporaryFolderTheBytesAreKeptInMemory)
{
    // This test has no fixture, so it clears earlier log lines itself.
    TakeLines();
    QTemporaryDir dir;
    // filePath only joins the names and creates nothing, so TMPDIR points at a folder that does
    // not exist and the temporary file cannot be opened.
    const QString gone = dir.filePath("missing");
    C_TScopedTempPath temp(gone);
    const QByteArray bytes = Data(5000, 3);
    C_TResourceUnPacketizer receiver(Describe(bytes), false);
    const QStringList lines = TakeLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("ERROR C_TResourceUnPacketizer() Cannot open temporary file "))
        << lines[0].toStdString();
    // The X characters are still in the name because Qt replaces them only when it creates the
    // file.
    EXPECT_TRUE(lines[0].endsWith("qellan-packets-XXXXXX")) << lines[0].toStdString();
    EXPECT_EQ(receiver.GetState(), 1);
    EXPECT_TRUE(receiver.IsInMemory());
    EXPECT_TRUE(receiver.GetFileName().isEmpty());
    quint32 first = 0, count = 0;
    EXPECT_FALSE(receiver.GetMissing(first, count));  // only state 0 asks
    // It still collects.
    C_TResourcePacketizer sender(1, bytes);
    s_TResourcePacket packet;
    while (sender.GetNextPacket(packet)) {
        const S_TResourceData message = Message(packet);
        ASSERT_TRUE(receiver.AddPacket(&message));
    }
    EXPECT_TRUE(receiver.IsValid());
    EXPECT_EQ(receiver.GetData(), bytes);
    // Reset clears state 1 as well, after which missing packets are asked for again. It logs
    // nothing, as the last line checks.
    receiver.Reset();
    EXPECT_EQ(receiver.GetState(), 0);
    EXPECT_TRUE(receiver.GetMissing(first, count));
    EXPECT_TRUE(TakeLines().isEmpty());
}
}  // namespace unpacketizer_test
