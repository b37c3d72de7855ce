// Packets and descriptions as a peer may send them: every edge of index, length and size,
// MD5 fields of the wrong length, then seeded mutations of valid transfers. Every receiver
// keeps to the packet rule, nothing crashes, and only the described bytes ever read as valid.
#include "c_tlogfile.h"
#include "c_tresourcepacketdispatcher.h"
#include "c_tresourcepacketizer.h"
#include "c_tresourcestreamer.h"
#include "c_tresourceunpacketizer.h"
#include "tpackettesting.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>

using namespace PacketTesting;

namespace packet_badinput_test {

// The receivers the tests feed, made from one description.
enum class E_Receiver { Memory, TemporaryFile, Dispatcher, Streamer };
// Both tests loop over this array, so a new kind of receiver is tested only once it is listed here
// as well as in MakeReceiver and Name.
const E_Receiver kReceivers[] = {E_Receiver::Memory, E_Receiver::TemporaryFile, E_Receiver::Dispatcher,
                                 E_Receiver::Streamer};

std::unique_ptr<I_TUnPacketizer> MakeReceiver(E_Receiver kind, const s_TPacketDescription& d)
{
    switch (kind) {
    case E_Receiver::Memory: return std::make_unique<C_TResourceUnPacketizer>(d, true);
    case E_Receiver::TemporaryFile: return std::make_unique<C_TResourceUnPacketizer>(d, false);
    case E_Receiver::Dispatcher: return std::make_unique<C_TResourcePacketDispatcher>(d);
    case E_Receiver::Streamer: break;
    }
    // The streamer is made outside the switch because it needs more than its constructor: the
    // mutation test drains it as users 1 and 2, and those ids must match the ones added here.
    auto streamer = std::make_unique<C_TResourceStreamer>(d);
    streamer->AddReceiver(1);
    streamer->AddReceiver(2);
    return streamer;
}

const char* Name(E_Receiver kind)
{
    switch (kind) {
    case E_Receiver::Memory: return "memory";
    case E_Receiver::TemporaryFile: return "temporary file";
    case E_Receiver::Dispatcher: return "dispatcher";
    case E_Receiver::Streamer: return "streamer";
    }
    return "?";
}

// Whether the packet rule lets a receiver of that size take the packet.
bool Acceptable(quint32 dataSize, quint32 index, qint64 length)
{
    const quint32 count = quint32(s_TResourcePacket::CountFor(dataSize));
    if (index >= count) return false;
    // The length must match exactly, not just stay below a limit. With a size of 3000 the packets
    // 0 and 1 carry 1400 bytes and packet 2 carries 200, so 1400 bytes at index 2 are refused.
    return length == s_TResourcePacket::LengthOf(index, dataSize);
}

// A receiver in memory of this size is refused (no array holds it).
bool MemoryRefused(E_Receiver kind, quint32 size)
{
    // The comparison is made in 64 bits, since a size of 0x80000000 would turn negative in a
    // 32-bit int and pass as small. The temporary file and the streamer are not bound by this
    // limit.
    return (kind == E_Receiver::Memory || kind == E_Receiver::Dispatcher) && qint64(size) > I_TPacketizer::kMaxInMemoryBytes;
}

class ResourcePacketBadInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TakeLines();
        m_oldTemp = qgetenv("TMPDIR");
        // Temporary files of the receivers go to this fixture's own directory, which QTemporaryDir
        // removes together with the fixture.
        qputenv("TMPDIR", m_dir.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_oldTemp);
        // A failed ASSERT leaves the mutation test before it turns the log on again, so it is done
        // here too. Otherwise the tests that follow would miss the log lines they compare.
        C_TLogFile::GetInstance()->SetEnabled(true);
    }
    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
};

TEST_F(ResourcePacketBadInput, EdgesOfIndexLengthSizeAndDigest)
{
    // The two large sizes lie just above the signed 32-bit range and at the top of the unsigned
    // one. For them only index 0 with 1400 bytes is acceptable below, because their last packets
    // have lengths that are not in the list.
    const quint32 sizes[] = {0, 1, 1400, 0x80000000u, 0xFFFFFFFFu};
    const int md5Lengths[] = {0, 15, 16, 17};
    for (quint32 size : sizes) {
        // The real data of the small sizes, so that the right packets can complete them.
        const QByteArray bytes = size <= 1400 ? Data(size, size + 1) : QByteArray();
        const quint32 count = quint32(s_TResourcePacket::CountFor(size));
        for (int md5Length : md5Lengths) {
            s_TPacketDescription d;
            d.m_dataSize = size;
            d.m_resID = 3;
            const QByteArray md5 = Md5(bytes);
            // 0 and 15 cut the right digest short and 17 adds a byte to it, so only 16 leaves a
            // digest that can match.
            d.m_md5 = md5Length <= 16 ? md5.left(md5Length) : md5 + "x";
            for (E_Receiver kind : kReceivers) {
                SCOPED_TRACE(testing::Message() << "size " << size << ", MD5 of " << md5Length << " bytes, " << Name(kind));
                std::unique_ptr<I_TUnPacketizer> receiver = MakeReceiver(kind, d);
                const bool refused = MemoryRefused(kind, size);
                // A receiver that could not reserve its memory starts in state 3, and from then on
                // it must refuse even packets that fit the rule.
                EXPECT_EQ(receiver->GetState(), refused ? 3 : 0);
                EXPECT_EQ(receiver->GetPacketCount(), int(count));
                TakeLines();
                // First, last, one past the last, and the largest index. Where first and last
                // coincide the same packet is sent twice, and the repeat must be accepted like the
                // first.
                const quint32 indices[] = {0, count - 1, count, 0xFFFFFFFFu};
                const int lengths[] = {0, 1, 2, 1399, 1400, 1401};
                for (quint32 index : indices) {
                    for (int length : lengths) {
                        const S_TResourceData message = Message(index, QByteArray(length, 'p'));
                        const bool expected = !refused && Acceptable(size, index, length);
                        EXPECT_EQ(receiver->AddPacket(&message), expected) << index << " / " << length;
                    }
                }
                TakeLines();
                EXPECT_FALSE(receiver->AddPacket(nullptr));
                // Nothing so far is the described data.
                EXPECT_FALSE(receiver->IsValid());
                // What is left are the sizes 1 and 1400, the only ones with real bytes to
                // complete. The streamer is left out of the completion check.
                if (kind == E_Receiver::Streamer || bytes.isEmpty() || refused) continue;
                // The right packets, twice and backwards, after state 3: valid only with the
                // one right digest.
                receiver->Reset();
                // The second pass sends packets the receiver already holds. They must still be
                // accepted and must not spoil the finished data.
                for (int round = 0; round < 2; ++round)
                    for (quint32 i = count; i-- > 0;) {
                        const S_TResourceData message = PacketOf(bytes, i);
                        EXPECT_TRUE(receiver->AddPacket(&message));
                    }
                // Empties the log so that the comparison below sees only what IsValid writes.
                TakeLines();
                EXPECT_EQ(receiver->IsValid(), md5Length == 16);
                if (md5Length != 16) {
                    EXPECT_EQ(TakeLines(), QStringList{"ERROR C_TResourceUnPacketizer() invalid md5 - data corrupted"});
                }
                // The bytes stay readable after a failed digest check, so a caller has to ask
                // IsValid and cannot rely on GetData being empty.
                EXPECT_EQ(receiver->GetData(), bytes);
            }
        }
    }
}

// ---- seeded mutations ----------------------------------------------------------------------

struct S_Fed
{
    // Kept apart from the payload so that a mutation can make the two disagree.
    quint32 index;
    QByteArray payload;
};

// Each round builds one transfer, alters its description and packets, and feeds the same list to a
// fresh receiver of each kind. The expected answers come from Acceptable and from a simple map of
// what should be stored, not from the receivers.
TEST_F(ResourcePacketBadInput, MutatedTransfersKeepEveryReceiverToThePacketRule)
{
    // Bounded in count and time: a slow machine runs fewer rounds, never a longer test.
    constexpr int kRounds = 2000;
    constexpr qint64 kBudgetMs = 20000;
    // With a fixed seed the same build repeats the same rounds, so the traced round number is
    // enough to find a failure again. The time budget only cuts the sequence short and does not
    // change it.
    const quint32 seed = 20260417;
    std::mt19937 random(seed);
    C_TLogFile::GetInstance()->SetEnabled(false);
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    int validSeen = 0;
    for (; rounds < kRounds && clock.elapsed() < kBudgetMs; ++rounds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << rounds);
        const QByteArray bytes = Data(random() % 12000, random());
        C_TResourcePacketizer sender(9, bytes);
        QList<S_Fed> fed;
        s_TResourcePacket packet;
        while (sender.GetNextPacket(packet)) fed << S_Fed{packet.m_index, packet.m_data};

        // The description: now and then its size or digest length changed.
        s_TPacketDescription d = sender.GetDescription();
        switch (random() % 8) {
        // Shifts the size by -1400 to +1400. A small size can wrap: 100 - 1400 becomes 4294965996,
        // which the memory receivers then refuse.
        case 0: d.m_dataSize = quint32(int(d.m_dataSize) + int(random() % 2801) - 1400); break;
        case 1: d.m_dataSize = (random() % 2) ? 0xFFFFFFFFu : 0x80000000u; break;
        case 2: d.m_md5 = d.m_md5.left(int(random() % 16)); break;
        case 3: d.m_md5 += char(random()); break;
        default: break;
        }
        // The packets: reordered, repeated, dropped, their index, length or bytes changed.
        std::shuffle(fed.begin(), fed.end(), random);
        const int mutations = int(random() % 4);
        for (int m = 0; m < mutations && !fed.isEmpty(); ++m) {
            S_Fed& f = fed[int(random() % fed.size())];
            switch (random() % 6) {
            case 0: f.index = random(); break;
            // An inner packet may now overwrite its neighbour with wrong bytes of the right
            // length, while the last packet falls out of range.
            case 1: f.index = f.index + 1; break;
            case 2: f.payload.chop(int(random() % (f.payload.size() + 1))); break;
            case 3: f.payload += Data(1 + random() % 3, random()); break;
            case 4:
                // One flipped bit leaves index and length intact, so the packet is accepted and
                // only the digest can reveal it.
                if (!f.payload.isEmpty()) f.payload.data()[random() % f.payload.size()] ^= char(1 << (random() % 8));
                break;
            case 5: fed << fed[int(random() % fed.size())]; break;
            }
        }
        // Errs on the side of changed: chopping 0 bytes or repeating a packet counts, though the
        // transfer may still be valid. Shuffling does not count, so reordered packets have to
        // complete.
        const bool changed = d.m_dataSize != quint32(bytes.size()) || d.m_md5 != Md5(bytes) || mutations > 0;

        for (E_Receiver kind : kReceivers) {
            SCOPED_TRACE(Name(kind));
            std::unique_ptr<I_TUnPacketizer> receiver = MakeReceiver(kind, d);
            const bool refused = MemoryRefused(kind, d.m_dataSize);
            std::map<quint32, QByteArray> stored;  // what the receiver holds, by index
            qint64 accepted = 0;
            int streamedOut = 0;
            for (const S_Fed& f : fed) {
                const S_TResourceData message = Message(f.index, f.payload);
                const bool expected = !refused && Acceptable(d.m_dataSize, f.index, f.payload.size());
                ASSERT_EQ(receiver->AddPacket(&message), expected) << f.index << " / " << f.payload.size();
                if (expected) {
                    // A repeated index replaces the payload but adds nothing to the progress, as
                    // its length is necessarily the same.
                    if (!stored.count(f.index)) accepted += f.payload.size();
                    stored[f.index] = f.payload;
                }
                if (kind == E_Receiver::Streamer) {
                    auto* streamer = static_cast<C_TResourceStreamer*>(receiver.get());
                    s_TResourcePacket out;
                    for (quint32 user : {1u, 2u}) {
                        // Draining both users after each packet is what allows the check for zero
                        // pending packets below.
                        while (streamer->GetNextPacketFor(out, user)) {
                            ASSERT_TRUE(Acceptable(d.m_dataSize, out.m_index, out.m_data.size()));
                            ++streamedOut;
                        }
                    }
                    quint32 first = 0, count = 0;
                    if (streamer->GetMissing(first, count)) {
                        ASSERT_GT(count, 0u);
                        // The sum is formed in 64 bits so that a wrong range near the top cannot
                        // wrap and look small.
                        ASSERT_LE(quint64(first) + count, quint64(streamer->GetPacketCount()));
                    }
                    ASSERT_EQ(streamer->GetPendingCount(), 0);  // both receivers drained it
                }
            }
            if (kind == E_Receiver::Streamer) {
                // A fed packet goes out at most once to each of the two users; refused ones do not
                // go out at all.
                EXPECT_LE(streamedOut, 2 * int(fed.size()));
                continue;
            }
            EXPECT_EQ(receiver->GetProgressBytes(), accepted);
            EXPECT_LE(receiver->GetProgressBytes(), qint64(d.m_dataSize));
            // The last condition keeps a receiver that holds nothing from counting as complete
            // when its packet count is 0.
            const bool complete = !refused && int(stored.size()) == receiver->GetPacketCount() && !stored.empty();
            const bool valid = receiver->IsValid();
            // Checked in one direction only: valid data must be complete and match the digest, but
            // a complete transfer with altered bytes may well be invalid.
            if (valid) {
                ++validSeen;
                ASSERT_TRUE(complete);
                const QByteArray data = receiver->GetData();
                EXPECT_EQ(Md5(data), d.m_md5);
                EXPECT_EQ(data.size(), qint64(d.m_dataSize));
            }
            // An untouched transfer must be valid, except the empty one, which never is.
            if (!changed) { EXPECT_EQ(valid, !bytes.isEmpty()); }
            if (kind == E_Receiver::Dispatcher) {
                // Every user is handed the stored payloads, in index order, up to the first gap.
                auto* dispatcher = static_cast<C_TResourcePacketDispatcher*>(receiver.get());
                s_TResourcePacket out;
                quint32 expectedIndex = 0;
                // User 5 was not registered before and still starts at index 0. With packets 0 and
                // 2 stored it gets only packet 0, and IsCompleteFor stays false.
                while (dispatcher->GetNextPacketFor(out, 5)) {
                    ASSERT_EQ(out.m_index, expectedIndex);
                    ASSERT_EQ(out.m_data, stored[expectedIndex]);
                    ++expectedIndex;
                }
                EXPECT_EQ(dispatcher->IsCompleteFor(5), int(expectedIndex) >= dispatcher->GetPacketCount());
            }
        }
    }
    C_TLogFile::GetInstance()->SetEnabled(true);
    // Guards against a pass in which the time budget ended the loop before much was tested.
    EXPECT_GT(rounds, 20);
    EXPECT_GT(validSeen, 0);  // the unchanged transfers did complete
}
}  // namespace packet_badinput_test
