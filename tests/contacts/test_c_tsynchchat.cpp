// The room chat's blob in ALL_CHAT: its layout, its edges and what damaged blobs give.
#include "c_tsynchchat.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {
// Least significant byte first, whatever the machine's own order: Le(258, 2) gives 02 01. Higher
// bytes that do not fit are dropped.
QByteArray Le(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Builds an entry by hand, so the layout is checked without relying on Serialize(): 8 bytes of id,
// 8 of time, 1 of zone and 2 of text length make the 19-byte header, then the text. A negative
// time goes in as its two's complement.
QByteArray Entry(quint64 uid, qint64 time, quint8 zone, const QByteArray& text)
{
    return Le(uid, 8) + Le(static_cast<quint64>(time), 8) + Le(zone, 1) + Le(text.size(), 2) + text;
}
}  // namespace

TEST(SynchChat, EdgesOfTheBlob)
{
    C_TSynchChat chat;
    EXPECT_TRUE(chat.Deserialize(QByteArray("\x00\x00", 2)));
    EXPECT_EQ(chat.GetCount(), 0);
    EXPECT_FALSE(chat.Deserialize(QByteArray("\x01\x00", 2) + QByteArray(10, 'x'))) << "an entry needs 19 bytes";
    EXPECT_EQ(chat.GetCount(), 0);
    // One byte cannot hold the count, and neither can an empty blob; a zero count needs both of
    // its bytes.
    EXPECT_FALSE(chat.Deserialize(QByteArray(1, '\x00')));
    EXPECT_FALSE(chat.Deserialize(QByteArray()));

    // A length past the end gives an empty text; the reader moves past the length only.
    const QByteArray past = QByteArray("\x02\x00", 2) + Le(7, 8) + Le(9, 8) + Le(3, 1) + Le(0xFFFF, 2) + Entry(8, 10, 4, "ok");
    EXPECT_TRUE(chat.Deserialize(past));
    ASSERT_EQ(chat.GetCount(), 2);
    EXPECT_EQ(chat.GetEntries()[0].m_uid, 7u);
    EXPECT_TRUE(chat.GetEntries()[0].m_text.isEmpty());
    EXPECT_EQ(chat.GetEntries()[1].m_uid, 8u);
    EXPECT_EQ(chat.GetEntries()[1].m_text, QByteArray("ok"));

    // The same bad length with nothing behind it still counts as a success with one entry.
    const QByteArray alone = QByteArray("\x01\x00", 2) + Le(7, 8) + Le(9, 8) + Le(3, 1) + Le(0xFFFF, 2);
    EXPECT_TRUE(chat.Deserialize(alone));
    ASSERT_EQ(chat.GetCount(), 1);
    EXPECT_TRUE(chat.GetEntries()[0].m_text.isEmpty());
}

TEST(SynchChat, RoundTripIsByteEqual)
{
    // The values sit at the edges: the largest id, a negative time, an empty text, and a two-byte
    // character, so the length must count bytes (3) and not characters (2).
    const QByteArray blob = QByteArray("\x03\x00", 2) + Entry(0x1f, 1765859400000LL, 255, "bonjour") + Entry(2, -5, 3, "") +
                            Entry(0xffffffffffffffffULL, 1, 0, "h\xc3\xa9");
    C_TSynchChat chat;
    ASSERT_TRUE(chat.Deserialize(blob));
    ASSERT_EQ(chat.GetCount(), 3);
    EXPECT_EQ(chat.GetEntries()[1].m_time, -5);
    EXPECT_EQ(chat.Serialize(), blob);
    EXPECT_EQ(chat.GetSerializedSize(), static_cast<quint32>(blob.size()));
    std::unique_ptr<I_TSerialize> copy(chat.Clone());
    EXPECT_EQ(copy->Serialize(), blob);
}

// A 16-bit field would wrap: the text is cut at a character boundary.
TEST(SynchChat, ALongTextIsCutOnAWholeCharacter)
{
    QByteArray text(69998, 'a');
    // The character takes bytes 65533 to 65535. A plain cut at 65535 bytes would keep two of its
    // three bytes, so the cut moves back to 65533.
    text.replace(65533, 3, "\xe2\x82\xac");  // a three-byte character across byte 65535
    text += "zz";
    ASSERT_EQ(text.size(), 70000);
    C_TSynchChat chat;
    chat.Append({1, 2, 255, text});
    const QByteArray blob = chat.Serialize();
    C_TSynchChat read;
    ASSERT_TRUE(read.Deserialize(blob));
    const QByteArray got = read.GetEntries()[0].m_text;
    EXPECT_EQ(got.size(), 65533);
    // Decoding half a character would give a replacement character, and the bytes would no longer
    // match.
    EXPECT_EQ(QString::fromUtf8(got).toUtf8(), got) << "valid UTF-8";
    EXPECT_EQ(chat.GetSerializedSize(), static_cast<quint32>(blob.size()));

    // With one-byte characters the cut needs no step back: all 65535 bytes fit and only the "c" is
    // lost.
    QByteArray exact(65535, 'b');
    exact += "c";
    C_TSynchChat plain;
    plain.Append({1, 2, 255, exact});
    ASSERT_TRUE(read.Deserialize(plain.Serialize()));
    EXPECT_EQ(read.GetEntries()[0].m_text.size(), 65535);
}

TEST(SynchChat, OnlyTheNewestEntriesACountCanHold)
{
    C_TSynchChat chat;
    // Ids count up from 0, so the three surplus entries are 0, 1 and 2. They are the oldest and
    // must be the ones dropped, leaving 3 as the first.
    for (int i = 0; i < C_TSynchChat::kMaxEntries + 3; ++i) chat.Append({static_cast<quint64>(i), i, 1, QByteArray()});
    C_TSynchChat read;
    ASSERT_TRUE(read.Deserialize(chat.Serialize()));
    ASSERT_EQ(read.GetCount(), C_TSynchChat::kMaxEntries);
    EXPECT_EQ(read.GetEntries().first().m_uid, 3u);
    EXPECT_EQ(read.GetEntries().last().m_uid, static_cast<quint64>(C_TSynchChat::kMaxEntries + 2));
}

// Random and cut blobs: never a crash, never more entries than the bytes can hold.
TEST(SynchChat, FuzzedBlobs)
{
    // A fixed seed makes each run use the same blobs, so a failure can be repeated.
    QRandomGenerator random(27);
    C_TSynchChat source;
    for (int i = 0; i < 20; ++i) source.Append({random.generate64(), static_cast<qint64>(random.generate64()), 5,
                                                QByteArray(static_cast<int>(random.bounded(40)), 'q')});
    const QByteArray good = source.Serialize();
    for (int round = 0; round < 3000; ++round) {
        QByteArray blob = good;
        switch (round % 3) {
        // The new length is below the full size, so at least one byte is always lost.
        case 0: blob.truncate(static_cast<int>(random.bounded(good.size()))); break;
        case 1:
            for (int flips = 0; flips < 4; ++flips) {
                const int at = static_cast<int>(random.bounded(blob.size()));
                blob[at] = static_cast<char>(blob[at] ^ (1 << random.bounded(8)));
            }
            break;
        default:
            blob = QByteArray(static_cast<int>(random.bounded(200)), Qt::Uninitialized);
            for (char& c : blob) c = static_cast<char>(random.bounded(256));
        }
        C_TSynchChat chat;
        // The result is ignored, as damaged blobs may pass or fail. What must hold is the bound: a
        // count field can claim 65535 entries, but 199 bytes have room for no more than 199 / 19 =
        // 10.
        chat.Deserialize(blob);
        EXPECT_LE(chat.GetCount(), blob.size() / C_TSynchChat::kEntryHeaderSize);
    }
}
