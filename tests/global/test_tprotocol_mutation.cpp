// Seeded mutation of frames: every registered code's frame, keyless and keyed, damaged in
// the ways a peer or the network can damage it, fed to the readers whole, in chunks, and
// wrapped into logical frames. Nothing may crash, loop, read outside the frame or leak, and
// the reader's results must keep their contract.
#include "c_taescipher.h"
#include "c_tframe.h"
#include "s_tempty.h"
#include "s_tlogicalframeserver.h"
#include "s_tmessage.h"
#include "s_tsessionconnect.h"
#include "s_tsessiondescription.h"
#include "tdeployment.h"
#include "tinstancecounters.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <random>

using namespace FrameTesting;

namespace {

int LiveMessages()
{
    return GetInstanceCreatedCount(QStringLiteral("S_TMessage")) - GetInstanceDeletedCount(QStringLiteral("S_TMessage"));
}

// A frame before scrambling and encryption: header, body, end marker.
struct Seed
{
    quint16 type;
    QByteArray clear;
};

class Mutation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_key.SetKey(kKey16);
        // Millions of refused frames: keep them out of the log.
        C_TLogFile::GetInstance()->SetEnabled(false);
        m_live = LiveMessages();
        for (quint16 code : RegisteredCodes()) {
            std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(code));
            m->m_senderId = 0x0102030405060708ull + code;
            m_seeds.push_back({code, Plain(S_TMessage::ToByte(m.get()))});
        }
        // A few with filled bodies, whose counts and lengths are not zero.
        S_TSessionDescription d;
        d.name = QStringLiteral("Salle \u00e9");
        d.m_reservedSlots = {1, 2};
        d.m_occupiedSlots = {3};
        m_seeds.push_back({d.GetType(), Plain(S_TMessage::ToByte(&d))});
        S_TSessionConnect c;
        c.session_id = 0x0102030405060708ull;
        c.slot_id = 5;
        m_seeds.push_back({c.GetType(), Plain(S_TMessage::ToByte(&c))});
        S_TLogicalFrameServer logical;
        auto* frame = new C_TFrame(7);
        frame->m_messages.append(new S_TSessionConnect(c));
        frame->m_messages.append(new S_TEmpty);
        logical.SetFrame(frame);
        m_seeds.push_back({logical.GetType(), Plain(S_TMessage::ToByte(&logical))});
        for (const Seed& s : m_seeds) ASSERT_GE(s.clear.size(), 22) << s.type;
        m_good = S_TMessage::ToByte(std::make_unique<S_TEmpty>().get());
        S_TEmpty keyedGood;
        keyedGood.m_cipher = &m_key;
        m_goodKeyed = S_TMessage::ToByte(&keyedGood);
    }
    void TearDown() override
    {
        C_TLogFile::GetInstance()->SetEnabled(true);
        EXPECT_EQ(LiveMessages(), m_live) << "messages leaked";
    }

    // The wire frame of a clear layout: AES of bytes 12.. when keyed and not exempt (the
    // length field then follows the ciphertext unless keepLength), then the scrambler.
    QByteArray Wire(const QByteArray& clear, bool keyed, bool keepLength = false) const
    {
        if (clear.size() < 12) return clear;
        QByteArray frame = clear;
        if (keyed && !S_TMessage::IsAesExempt(GetU16(clear, 6))) {
            frame = clear.left(12) + ReferenceAes(kKey16, clear.mid(12));
            if (!keepLength) PutU32(frame, 0, quint32(frame.size()));
        }
        return Scrambled(frame);
    }

    // Reads frame alone, then frame followed by a good frame, with both reader forms.
    void Check(const QByteArray& frame, bool keyed)
    {
        C_TAESCipher* cipher = keyed ? &m_key : nullptr;
        const QByteArray& good = keyed ? m_goodKeyed : m_good;
        ++m_checked;

        QByteArray buffer = frame;
        ReadOutcome read = Read(buffer, cipher);
        ASSERT_GE(read.result, 0);
        ASSERT_LE(read.result, 3);
        ++m_results[read.result];
        ASSERT_EQ(bool(read.message), read.result <= 1);
        if (read.result == 2) {
            ASSERT_EQ(buffer, frame);
        } else {
            ASSERT_LT(buffer.size(), frame.size());
            ASSERT_TRUE(frame.endsWith(buffer));
        }
        if (read.message) S_TMessage::ToByte(read.message.get());  // whatever was read can be written

        // Behind it, a good frame.
        QByteArray stream = frame + good;
        std::vector<int> wrapped;
        for (int guard = 0;; ++guard) {
            ASSERT_LT(guard, 1000);
            const int before = stream.size();
            ReadOutcome r = Read(stream, cipher);
            ASSERT_GE(r.result, 0);
            ASSERT_LE(r.result, 3);
            wrapped.push_back(r.result);
            if (r.result == 2) {
                ASSERT_EQ(stream.size(), before);
                break;
            }
            ASSERT_LT(stream.size(), before);  // every other result consumes bytes: the loop ends
            if (r.result == 0 || stream.isEmpty()) break;
            if (r.result == 3 && stream == good) {
                // The bad frame was removed alone: the good one behind it still reads.
                ReadOutcome next = Read(stream, cipher);
                ASSERT_EQ(next.result, 0);
                ASSERT_EQ(next.message->GetType(), 0);
                ++m_goodBehindBad;
                wrapped.push_back(0);
                break;
            }
        }

        // The offset form reads the same sequence and leaves the same bytes.
        QByteArray same = frame + good;
        int offset = 0;
        std::vector<int> offsets;
        for (int guard = 0;; ++guard) {
            ASSERT_LT(guard, 1000);
            S_TMessage* out = nullptr;
            const int r = S_TMessage::ReadFromByte(same, offset, out, cipher);
            delete out;
            offsets.push_back(r);
            if (r == 2 || r == 0 || offset == same.size()) break;
        }
        same.remove(0, offset);
        ASSERT_EQ(offsets, wrapped);
        ASSERT_EQ(same, stream);
    }

    C_TAESCipher m_key;
    std::vector<Seed> m_seeds;
    QByteArray m_good;
    QByteArray m_goodKeyed;
    int m_live = 0;
    int m_checked = 0;
    int m_goodBehindBad = 0;
    std::map<int, int> m_results;
};

}  // namespace

TEST_F(Mutation, DamagedFramesKeepTheReadersContract)
{
    std::mt19937 random(20240611u);
    const quint32 values[] = {0, 21, 0xFFFF, 0xFFFFFFFFu};
    for (const Seed& seed : m_seeds) {
        for (bool keyed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << seed.type << (keyed ? " keyed" : " keyless"));
            const QByteArray wire = Wire(seed.clear, keyed);
            // Bit flips on the wire, and in the clear bytes before AES and scrambling.
            for (int i = 0; i < 48; ++i) {
                QByteArray w = wire;
                const int bit = int(random() % quint32(w.size() * 8));
                w[bit / 8] = char(w[bit / 8] ^ (1 << (bit % 8)));
                ASSERT_NO_FATAL_FAILURE(Check(w, keyed));
                QByteArray c = seed.clear;
                const int clearBit = 32 + int(random() % quint32((c.size() - 4) * 8));  // not the length
                c[clearBit / 8] = char(c[clearBit / 8] ^ (1 << (clearBit % 8)));
                ASSERT_NO_FATAL_FAILURE(Check(Wire(c, keyed), keyed));
            }
            // Truncated at every length, as it stands and with the length and end marker
            // moved to the cut, so that the body's reader gets a short body.
            for (int n = 0; n < wire.size(); ++n) ASSERT_NO_FATAL_FAILURE(Check(wire.left(n), keyed));
            for (int n = 20; n < seed.clear.size() - 2; ++n) {
                QByteArray c = seed.clear.left(n) + Le16(TDeployment::kEndMarker);
                PutU32(c, 0, quint32(c.size()));
                ASSERT_NO_FATAL_FAILURE(Check(Wire(c, keyed), keyed));
            }
            // The frame's length field.
            const quint32 size = quint32(wire.size());
            for (quint32 v : {values[0], values[1], values[2], values[3], size - 1, size + 1}) {
                QByteArray w = wire;
                PutU32(w, 0, v);
                ASSERT_NO_FATAL_FAILURE(Check(w, keyed));
            }
            // Counts and lengths inside the body, wherever they are: every u16 and u32 slot
            // of the body set to the hostile values.
            const int bodySize = seed.clear.size() - 22;
            const quint32 bodyValues[] = {0, 21, 0xFFFF, 0xFFFFFFFFu, quint32(bodySize - 1), quint32(bodySize + 1)};
            for (int at = 20; at + 2 <= seed.clear.size() - 2; ++at) {
                for (quint32 v : bodyValues) {
                    QByteArray c = seed.clear;
                    PutU16(c, at, quint16(v));
                    ASSERT_NO_FATAL_FAILURE(Check(Wire(c, keyed), keyed));
                    if (at + 4 <= seed.clear.size() - 2) {
                        PutU32(c, at, v);
                        ASSERT_NO_FATAL_FAILURE(Check(Wire(c, keyed), keyed));
                    }
                }
            }
            // The same body read by every other class.
            for (const Seed& other : m_seeds) {
                QByteArray c = seed.clear;
                PutU16(c, 6, other.type);
                ASSERT_NO_FATAL_FAILURE(Check(Wire(c, keyed), keyed));
            }
            // Extra bytes before the end marker, and a keyed frame whose length does not
            // match its ciphertext.
            QByteArray longer = seed.clear;
            longer.insert(longer.size() - 2, QByteArray(5, '\xA5'));
            PutU32(longer, 0, quint32(longer.size()));
            ASSERT_NO_FATAL_FAILURE(Check(Wire(longer, keyed), keyed));
            ASSERT_NO_FATAL_FAILURE(Check(Wire(seed.clear, keyed, true), keyed));
        }
    }
    std::cout << "[ mutation ] " << m_checked << " damaged frames: " << m_results[0] << " read, " << m_results[1]
              << " read with bytes left, " << m_results[2] << " waiting, " << m_results[3] << " refused; "
              << m_goodBehindBad << " good frames read behind a removed bad one" << std::endl;
    EXPECT_GT(m_goodBehindBad, 0);
    EXPECT_GT(m_results[3], 0);
}

TEST_F(Mutation, StreamsCutAtRandomPointsYieldEveryFrameInOrder)
{
    std::mt19937 random(7u);
    for (bool keyed : {false, true}) {
        C_TAESCipher* cipher = keyed ? &m_key : nullptr;
        QByteArray stream;
        std::vector<quint16> types;
        for (int round = 0; round < 3; ++round)
            for (const Seed& s : m_seeds) {
                stream += Wire(s.clear, keyed);
                types.push_back(s.type);
            }
        for (int pass = 0; pass < 4; ++pass) {
            QByteArray buffer;
            std::vector<quint16> got;
            int at = 0;
            while (at < stream.size()) {
                const int chunk = pass == 0 ? 1 + int(random() % 7) : 1 + int(random() % 300);
                buffer.append(stream.mid(at, chunk));
                at += chunk;
                for (;;) {
                    ReadOutcome r = Read(buffer, cipher);
                    ASSERT_NE(r.result, 3);
                    if (r.message) got.push_back(r.message->GetType());
                    if (r.result != 1) break;
                }
            }
            EXPECT_TRUE(buffer.isEmpty());
            EXPECT_EQ(got, types);
        }
    }
}

TEST_F(Mutation, StreamsOfDamagedFramesAlwaysEnd)
{
    std::mt19937 random(99u);
    for (bool keyed : {false, true}) {
        C_TAESCipher* cipher = keyed ? &m_key : nullptr;
        QByteArray stream;
        for (int i = 0; i < 2000; ++i) {
            const Seed& s = m_seeds[random() % m_seeds.size()];
            QByteArray w = Wire(s.clear, keyed);
            switch (random() % 4) {
            case 0: break;
            case 1: {
                const int at = int(random() % quint32(w.size()));
                w[at] = char(w[at] ^ (1 << (random() % 8)));
                break;
            }
            case 2: w.truncate(int(random() % quint32(w.size()))); break;
            case 3: PutU32(w, 0, random() % 2 ? 0xFFFFFFFFu : quint32(random() % 64)); break;
            }
            stream += w;
        }
        QByteArray buffer;
        int at = 0;
        while (at < stream.size()) {
            const int chunk = 1 + int(random() % 500);
            buffer.append(stream.mid(at, chunk));
            at += chunk;
            for (int guard = 0;; ++guard) {
                ASSERT_LT(guard, 100000);
                const QByteArray before = buffer;
                ReadOutcome r = Read(buffer, cipher);
                ASSERT_GE(r.result, 0);
                ASSERT_LE(r.result, 3);
                if (r.result == 2) {
                    ASSERT_EQ(buffer, before);
                    break;
                }
                ASSERT_LT(buffer.size(), before.size());
                if (r.result == 0 || buffer.isEmpty()) break;
            }
        }
    }
}

TEST_F(Mutation, DamagedInnerFramesInsideLogicalFrames)
{
    std::mt19937 random(4242u);
    auto frameBytes = [](quint32 count, const QByteArray& frames) {
        return Le32(7) + QByteArray(8, '\0') + Le32(count) + frames;
    };
    // LOGICAL_FRAME_SERVER around a C_TFrame's bytes, as a wire frame.
    auto logical = [this](const QByteArray& frame, bool keyed) {
        QByteArray clear = Le32(0) + Le16(0x1234) + Le16(87) + Le32(TDeployment::kProtocolConstant) + QByteArray(8, '\0')
                           + Le32(quint32(frame.size())) + frame + Le16(TDeployment::kEndMarker);
        PutU32(clear, 0, quint32(clear.size()));
        return Wire(clear, keyed);
    };
    const QByteArray goodInner = Scrambled(m_seeds.front().clear);
    int innerChecked = 0;
    for (const Seed& seed : m_seeds) {
        const QByteArray inner = Scrambled(seed.clear);
        std::vector<QByteArray> damaged{inner, inner.left(inner.size() / 2)};
        for (int i = 0; i < 24; ++i) {
            QByteArray d = inner;
            const int bit = int(random() % quint32(d.size() * 8));
            d[bit / 8] = char(d[bit / 8] ^ (1 << (bit % 8)));
            damaged.push_back(d);
        }
        for (quint32 v : {0u, 21u, 0xFFFFu, 0xFFFFFFFFu, quint32(inner.size() - 1), quint32(inner.size() + 1)}) {
            QByteArray d = inner;
            PutU32(d, 0, v);
            damaged.push_back(d);
        }
        for (const QByteArray& d : damaged) {
            ++innerChecked;
            // Directly at an offset: the buffer is never changed.
            const QByteArray outer = QByteArray(100, '\x01') + d;
            std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessageFromByte(outer, 100));
            ASSERT_EQ(outer, QByteArray(100, '\x01') + d);
            if (m) S_TMessage::ToByte(m.get());
            for (quint32 count : {0u, 1u, 2u, 3u, 0xFFFFu, 0xFFFFFFFFu}) {
                const QByteArray bytes = frameBytes(count, d + goodInner);
                C_TFrame frame;
                frame.Deserialize(bytes);
                for (S_TMessage* message : frame.m_messages) ASSERT_TRUE(message);
                ASSERT_LE(frame.m_messages.size(), 2);
                if (count == 2 && d == inner) {
                    ASSERT_EQ(frame.m_messages.size(), 2);
                }
                for (bool keyed : {false, true}) ASSERT_NO_FATAL_FAILURE(Check(logical(bytes, keyed), keyed));
            }
        }
    }
    EXPECT_GT(innerChecked, 0);
}
