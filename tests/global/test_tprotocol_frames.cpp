// Frames: layout, cipher choice, cutting frames out of a receive buffer, frames inside a
// larger buffer, and the writer's refusals.
#include "c_taescipher.h"
#include "c_tcryptoxor32.h"
#include "c_ttestclock.h"
#include "s_tempty.h"
#include "s_tinfo.h"
#include "s_tmessage.h"
#include "s_trtt.h"
#include "s_tserveraskconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessiondescription.h"
#include "s_tsoundbuffer.h"
#include "tdeployment.h"
#include "testsupport.h"
#include "tmessagefactory.h"
#include "tprotocol_testing.h"
#include "tprotocolfields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace FrameTesting;

namespace {

// 32 hex digits make a 16-byte key, long enough for AES, so frames under it are well formed and
// fail only when read with a different key. The 5-byte key below has no valid AES length, which
// makes encryption itself fail.
const QString kOtherKey16 = QStringLiteral("0f0e0d0c0b0a09080706050403020100");
const QString kKey5 = QStringLiteral("0102030405");

// Test-only message under a code no protocol message uses: a 12-byte body (u64, u32). It
// records how many body bytes its reader was shown, and can be told to write badly.
constexpr quint16 kProbeType = kTestProbeCode;
// The class plays both sides: tests fill one instance and write it, and the factory makes another
// when the frame is read. Its real size is 20 + 12 = 32, and the size override and write mode let
// the writer be shown a message that contradicts itself.
class S_TTestProbe : public S_TMessage
{
public:
    // kWriteFail returns the failure value before touching the buffer. kWriteGrow appends one byte
    // and then writes all fields correctly, so the returned position is right and the changed
    // buffer size is what gives it away.
    enum T_Write { kWriteWell, kWriteFail, kWriteGrow };

    S_TTestProbe() : S_TMessage(kProbeType) { m_size = kHeaderSize + 12; }
    // An override of 0 means none, so the probe cannot claim a size of 0.
    quint32 GetSize() const override { return m_sizeOverride ? m_sizeOverride : m_size; }
    int ChildFromByte(const QByteArray& buffer, int offset) override
    {
        // Measures from the body's start to the end of what the reader was given, so end marker,
        // padding or a following frame would show up as more than 12.
        s_seenBody = buffer.size() - offset;
        S_TFieldReader r(buffer, offset);
        r.U64(m_a);
        r.U32(m_b);
        // The result carries a failed read back to the frame code, which is how a body too short
        // for its fields gets refused.
        return r.Result();
    }
    int ChildToByte(QByteArray& buffer) const override
    {
        if (m_write == kWriteFail) return kFieldFailed;
        if (m_write == kWriteGrow) buffer.append('x');
        // The body starts right behind the 20-byte header in the same buffer. After 8 and 4 bytes
        // the writer's result is position 32, which must equal GetSize for the frame to be
        // accepted.
        S_TFieldWriter w(buffer, kHeaderSize);
        w.U64(m_a);
        w.U32(m_b);
        return w.Result();
    }
    void CopyTo(S_TMessage* other) const override
    {
        // The cast is unchecked, so the other message must be a probe too.
        auto* probe = static_cast<S_TTestProbe*>(other);
        probe->m_a = m_a;
        probe->m_b = m_b;
    }

    quint64 m_a = 0;
    quint32 m_b = 0;
    quint32 m_sizeOverride = 0;
    T_Write m_write = kWriteWell;
    // Static, so a test can read it without reaching the instance that the factory made. It is
    // overwritten by each read; -1 means no reader has run since the last reset.
    static int s_seenBody;
};
int S_TTestProbe::s_seenBody = -1;
TREGISTER_MESSAGE(60001, S_TTestProbe);

// The first 12 bytes of a frame: length, selector, type and protocol constant. They stay outside
// the AES part, which starts with the sender id at offset 12.
QByteArray Header12(quint32 length, quint16 selector, quint16 type)
{
    return Le32(length) + Le16(selector) + Le16(type) + Le32(TDeployment::kProtocolConstant);
}

// The caller owns the message. Its body is ten bytes, 0807060504030201 for the session id, 00 for
// the error and 05 for the slot. The fixed selector makes repeated calls give identical frames, so
// tests can compare buffers directly.
S_TSessionConnect* Connect()
{
    auto* m = new S_TSessionConnect;
    m->session_id = 0x0102030405060708ull;
    m->error_id = 0;
    m->slot_id = 5;
    m->m_cipherSelector = 0x1234;
    return m;
}

// Without a cipher the message keeps its default one and the frame has 32 bytes. With a 16-byte
// key it has 44.
QByteArray ConnectFrame(C_TAESCipher* cipher = nullptr)
{
    std::unique_ptr<S_TSessionConnect> m(Connect());
    if (cipher) m->m_cipher = cipher;
    return S_TMessage::ToByte(m.get());
}

// The frame has 22 bytes without a key and 28 with one. The default selector differs from the one
// in Connect, so neighbouring frames in a stream are scrambled differently.
QByteArray EmptyFrame(C_TAESCipher* cipher = nullptr, quint16 selector = 0x0BAD)
{
    S_TEmpty m;
    m.m_senderId = 77;
    m.m_cipherSelector = selector;
    if (cipher) m.m_cipher = cipher;
    return S_TMessage::ToByte(&m);
}

// The frame with its unscrambled bytes changed by edit, scrambled again.
QByteArray Patched(const QByteArray& frame, const std::function<void(QByteArray&)>& edit)
{
    // Fields from offset 6 on are scrambled, so a chosen value can be set only in the plain form.
    // For a keyed frame this undoes the scrambling but not the AES, and bytes from offset 12 on
    // are still ciphertext.
    QByteArray plain = Plain(frame);
    edit(plain);
    return Scrambled(plain);
}

// Each test starts with a replenished error log, no lines left over from earlier tests, and three
// ciphers: two with usable keys and one whose key is too short for AES.
class Frames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A quiet spell gives the error log its full budget back, so no line is skipped.
        m_clock->Advance(10000);
        TestSupport::TakeLogLines();
        m_key.SetKey(kKey16);
        m_otherKey.SetKey(kOtherKey16);
        m_shortKey.SetKey(kKey5);
    }
    // Taking the lines also empties the store, so a second call shows only what was logged in
    // between.
    QStringList Lines() { return TestSupport::TakeLogLines(); }

    C_TScopedTestClock m_clock;
    C_TAESCipher m_key;
    C_TAESCipher m_otherKey;
    C_TAESCipher m_shortKey;
};

}  // namespace

// ---- layout and cipher choice

TEST_F(Frames, EmptyKeylessIsTheBareHeaderAndEndMarker)
{
    S_TEmpty m;
    m.m_senderId = 0x0102030405060708ull;
    m.m_cipherSelector = 0x3A5C;
    const QByteArray frame = S_TMessage::ToByte(&m);
    ASSERT_EQ(frame.size(), 22);
    // 0x16 is 22, so the length field counts the whole frame: 20 header bytes and the 2-byte end
    // marker. The numbers are little-endian, which is why the sender id appears reversed.
    const QByteArray expected = Hex("16000000") + Le16(0x3A5C) + Hex("0000") + Le32(TDeployment::kProtocolConstant)
                                + Hex("0807060504030201") + Le16(TDeployment::kEndMarker);
    EXPECT_EQ(Plain(frame).toHex(), expected.toHex());
    // Length and selector travel in clear; everything after them is scrambled.
    EXPECT_EQ(frame.left(6), expected.left(6));
    EXPECT_NE(frame.mid(6), expected.mid(6));
}

TEST_F(Frames, EmptyKeyedCarriesTheAesOfSenderAndEndMarker)
{
    S_TEmpty m;
    m.m_senderId = 0x0102030405060708ull;
    m.m_cipherSelector = 0x3A5C;
    m.m_cipher = &m_key;
    const QByteArray plain = Plain(S_TMessage::ToByte(&m));
    // The 8-byte sender id and 2-byte end marker make 10 bytes, padded to one 16-byte block. With
    // the 12 bytes ahead of it the frame has 28, and the length field says 1c, the encrypted size.
    ASSERT_EQ(plain.size(), 28);
    EXPECT_EQ(plain.left(12).toHex(), (Hex("1c000000") + Le16(0x3A5C) + Hex("0000") + Le32(TDeployment::kProtocolConstant)).toHex());
    // The end marker is inside the ciphertext, so a reader can check it only after decrypting.
    EXPECT_EQ(plain.mid(12).toHex(), ReferenceAes(kKey16, Hex("0807060504030201") + Le16(TDeployment::kEndMarker)).toHex());
}

TEST_F(Frames, SessionConnectPlainAndKeyed)
{
    std::unique_ptr<S_TSessionConnect> m(Connect());
    // The size is header and body, 20 + 10. The end marker is not part of it, so the keyless frame
    // has 32 bytes.
    EXPECT_EQ(m->GetSize(), 30u);
    const QByteArray plain = Plain(S_TMessage::ToByte(m.get()));
    ASSERT_EQ(plain.size(), 32);
    EXPECT_EQ(GetU32(plain, 0), 32u);
    EXPECT_EQ(GetU16(plain, 6), 44);
    EXPECT_EQ(plain.mid(20, 10).toHex(), QByteArray("08070605040302010005"));
    EXPECT_EQ(GetU16(plain, 30), TDeployment::kEndMarker);

    // The same object is written again under a key: GetSize stays as it was, and only the frame
    // grows.
    m->m_cipher = &m_key;
    const QByteArray keyed = Plain(S_TMessage::ToByte(m.get()));
    ASSERT_EQ(keyed.size(), 44);  // 20 plaintext bytes pad to 32
    EXPECT_EQ(GetU32(keyed, 0), 44u);
    EXPECT_EQ(keyed.mid(12).toHex(),
              ReferenceAes(kKey16, Hex("0000000000000000 08070605040302010005") + Le16(TDeployment::kEndMarker)).toHex());
}

TEST_F(Frames, ExemptTypesStayPlainUnderAKeyAndTheOthersAreEncrypted)
{
    // Written out by hand instead of being asked from the code, so a change to the exemptions must
    // be made here too. The loop below tries each 16-bit code, including those without a class.
    const std::vector<quint16> exempt{41, 42, 43, 70, 170, 180, 200, 201};
    for (int code = 0; code <= 0xFFFF; ++code) {
        const bool isExempt = std::find(exempt.begin(), exempt.end(), quint16(code)) != exempt.end();
        EXPECT_EQ(S_TMessage::IsAesExempt(quint16(code)), isExempt) << code;
    }
    int exemptSeen = 0;
    for (quint16 code : RegisteredCodes()) {
        std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(code));
        m->m_cipher = &m_key;
        m->m_senderId = 0x1122334455667788ull;
        const quint32 size = m->GetSize();
        const QByteArray frame = S_TMessage::ToByte(m.get());
        ASSERT_FALSE(frame.isEmpty()) << code;
        const QByteArray plain = Plain(frame);
        // Each registered class takes one of two paths: exempt ones leave as size + 2 bytes with
        // sender id and end marker readable, the others as whole cipher blocks behind 12 bytes.
        if (S_TMessage::IsAesExempt(code)) {
            ++exemptSeen;
            EXPECT_EQ(quint32(frame.size()), size + 2) << code;
            EXPECT_EQ(GetU16(plain, frame.size() - 2), TDeployment::kEndMarker) << code;
            EXPECT_EQ(plain.mid(12, 8), Hex("8877665544332211")) << code;
        } else {
            // 12 clear bytes and the padded AES of sender id, body and end marker.
            EXPECT_EQ(frame.size(), 12 + (int(size + 2 - 12) / 16 + 1) * 16) << code;
        }
        EXPECT_EQ(GetU32(plain, 0), quint32(frame.size())) << code;
        QByteArray buffer = frame;
        // The reader gets the key for exempt types as well, so it must leave their frames
        // undecrypted by looking at the type.
        ReadOutcome read = Read(buffer, &m_key);
        EXPECT_EQ(read.result, 0) << code;
        ASSERT_TRUE(read.message) << code;
        EXPECT_EQ(read.message->GetType(), code);
        EXPECT_EQ(read.message->m_senderId, 0x1122334455667788ull) << code;
    }
    // Once every class exists all eight are met here.
    EXPECT_GT(exemptSeen, 0);
    EXPECT_TRUE(Lines().filter(QStringLiteral("<ERROR>")).isEmpty());
}

TEST_F(Frames, EveryRegisteredCodeRoundTripsToTheSameBytes)
{
    // Covers the keyless form and the AES form, so padding and ciphertext are part of the
    // comparison as well.
    for (C_TAESCipher* cipher : {C_TAESCipher::GetDefault(), &m_key}) {
        for (quint16 code : RegisteredCodes()) {
            std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(code));
            m->m_cipher = cipher;
            m->m_senderId = 0xABCDEF;
            const QByteArray frame = S_TMessage::ToByte(m.get());
            ASSERT_FALSE(frame.isEmpty()) << code;
            QByteArray buffer = frame;
            ReadOutcome read = Read(buffer, cipher);
            ASSERT_EQ(read.result, 0) << code;
            // The rewritten frame can match only if the selector was taken over from the received
            // one, since it decides the scrambling of everything from offset 6 on.
            EXPECT_EQ(read.message->m_cipherSelector, m->m_cipherSelector);
            EXPECT_EQ(read.message->m_receivedLength, quint32(frame.size())) << code;
            // The size must come from the fields that were read; under a key the received length
            // is larger because of the padding.
            EXPECT_EQ(read.message->GetSize(), m->GetSize()) << code;
            // The read message writes the frame it came from, byte for byte.
            EXPECT_EQ(S_TMessage::ToByte(read.message.get()).toHex(), frame.toHex()) << code;
        }
    }
}

TEST_F(Frames, SelectorsPickTheScramblerAndStayBelow65535)
{
    // Selectors 0 and 15 both scramble with variant 0, under keys that differ above it.
    const quint64 key0 = C_TCryptoXOR32::KeyFromSelector(0);
    const quint64 key15 = C_TCryptoXOR32::KeyFromSelector(15);
    EXPECT_EQ(key0 & 0xF, 0u);
    EXPECT_EQ(key15 & 0xF, 0u);
    EXPECT_NE(key0, key15);
    // The variants are (selector % 16) % 15, which gives 0, 0, 0, 14 and 0 for these five. 15 and
    // 0xFFFF are the values where the second remainder matters.
    for (quint16 selector : {quint16(0), quint16(15), quint16(0x0010), quint16(0xFFFE), quint16(0xFFFF)}) {
        std::unique_ptr<S_TSessionConnect> m(Connect());
        m->m_cipherSelector = selector;
        QByteArray frame = S_TMessage::ToByte(m.get());
        ASSERT_EQ(frame.size(), 32);
        EXPECT_EQ(GetU16(frame, 4), selector);
        // Unscrambled by hand with the selector's key and its low four bits as variant.
        const quint64 key = C_TCryptoXOR32::KeyFromSelector(selector);
        QByteArray plain = frame;
        // Starts at 6 because length and selector are in clear, and covers the remaining 32 - 6 =
        // 26 bytes.
        C_TCryptoXOR32(key).Decrypt(plain.data() + 6, 26, int((selector % 16) % 15));
        EXPECT_EQ(plain.mid(20, 10).toHex(), QByteArray("08070605040302010005")) << selector;
        ReadOutcome read = Read(frame);
        ASSERT_EQ(read.result, 0) << selector;
        EXPECT_EQ(read.message->m_cipherSelector, selector);
        EXPECT_EQ(static_cast<S_TSessionConnect*>(read.message.get())->slot_id, 5);
    }
    // New messages must not draw 65535, although the loop above shows that a frame carrying it is
    // still written and read.
    for (int i = 0; i < 100000; ++i) {
        S_TMessage m(0);
        ASSERT_LT(m.m_cipherSelector, 65535);
    }
}

// ---- cutting frames from a receive buffer

namespace {
// One row feeds a buffer to the reader and states everything observable afterwards: result,
// message, remaining bytes and error lines.
struct CutCase
{
    const char* name;
    QByteArray input;
    C_TAESCipher* cipher;
    // 0 is a message that emptied the buffer, 1 a message with bytes left behind it, 2 an
    // incomplete frame that stays in the buffer, and 3 a refusal without a message.
    int result;
    int type;                // of the message handed out on 0 and 1
    QByteArray rest;         // the buffer afterwards
    QStringList errors;      // exactly these error lines
    int next;                // result of a second call when rest is not empty, -1 to skip
};
}  // namespace

TEST_F(Frames, CuttingTable)
{
    // The second frame of each pair uses the key that the row reads with, so after a refusal the
    // next call can prove that the stream is still in step.
    const QByteArray a = ConnectFrame();
    const QByteArray b = EmptyFrame();
    const QByteArray aKeyed = ConnectFrame(&m_key);
    const QByteArray bKeyed = EmptyFrame(&m_key);
    const QByteArray bOther = EmptyFrame(&m_otherKey);
    // Changes the length field alone; the frame still has its 32 bytes, so the field and the data
    // disagree.
    auto withLength = [&](quint32 length) { return Patched(a, [=](QByteArray& p) { PutU32(p, 0, length); }); };
    // SESSION_CONNECT whose body holds only extra bytes at its end, or too few.
    auto resized = [&](int bodyBytes) {
        // Rebuilds the frame so that length and end marker fit the new body. resized(5) gives 20 +
        // 5 + 2 = 27 bytes, and resized(13) adds three filler bytes and gives 35.
        QByteArray p = Plain(a);
        QByteArray body = p.mid(20, 10);
        body = bodyBytes >= 10 ? body + QByteArray(bodyBytes - 10, '\x5A') : body.left(bodyBytes);
        QByteArray frame = p.left(20) + body + Le16(TDeployment::kEndMarker);
        PutU32(frame, 0, quint32(frame.size()));
        return Scrambled(frame);
    };
    // An encrypted EMPTY whose plaintext is only 5 bytes long.
    QByteArray shortPlain = Header12(28, 0x0BAD, 0) + ReferenceAes(kKey16, Hex("0102030405"));
    // The 5 bytes pad to one block, so 12 + 16 = 28 is a true length and decryption succeeds. The
    // frame is refused because the plaintext is below the 10 bytes that sender id and end marker
    // need.
    shortPlain = Scrambled(shortPlain);
    // A keyed SESSION_CONNECT whose ciphertext lost its last byte.
    QByteArray cut = Plain(aKeyed).left(43);
    // The length is set to the real 43, so the frame counts as complete. Its ciphertext has 43 -
    // 12 = 31 bytes, which is not a multiple of 16.
    PutU32(cut, 0, 43);
    cut = Scrambled(cut);

    const QString dataError44 = QStringLiteral("S_TMessage::ReadFromByte() Data error ID : 44");
    const QString tail = QStringLiteral("S_TMessage::FromByte tail invalid.");
    const QString invalid = QStringLiteral("S_TMessage::CheckProtocol() Invalid length : ");
    // How much a refusal removes depends on whether the frame's end is known. With a valid
    // constant and length only the bad frame goes and the next one stays. With a wrong constant or
    // impossible length the whole buffer is dropped, even if a good frame follows. A wrong
    // constant is refused from 25 bytes without waiting for the rest. The smallest valid length is
    // 22, so 21 fails, while the largest frame size itself is accepted and waits for more data.
    const std::vector<CutCase> cases{
        {"one frame", a, nullptr, 0, 44, {}, {}, -1},
        {"two frames", a + b, nullptr, 1, 44, b, {}, 0},
        {"19 bytes", a.left(19), nullptr, 2, -1, a.left(19), {}, -1},
        {"20 bytes", a.left(20), nullptr, 2, -1, a.left(20), {}, -1},
        {"31 of 32 bytes", a.left(31), nullptr, 2, -1, a.left(31), {}, -1},
        {"wrong protocol constant", Patched(a, [](QByteArray& p) { PutU32(p, 8, TDeployment::kProtocolConstant ^ 1); }) + b,
         nullptr, 3, -1, {}, {QStringLiteral("S_TMessage::CheckProtocol() Header Invalid")}, -1},
        {"wrong protocol constant, frame not complete",
         Patched(a, [](QByteArray& p) { PutU32(p, 8, TDeployment::kProtocolConstant ^ 1); }).left(25), nullptr, 3, -1, {},
         {QStringLiteral("S_TMessage::CheckProtocol() Header Invalid")}, -1},
        {"type without a class", Patched(a, [](QByteArray& p) { PutU16(p, 6, 58); }) + b, nullptr, 3, -1, b,
         {QStringLiteral("S_TMessage::ReadFromByte() Unknown ID : 58")}, 0},
        {"wrong end marker", Patched(a, [](QByteArray& p) { PutU16(p, 30, TDeployment::kEndMarker ^ 0x0100); }) + b, nullptr, 3,
         -1, b, {tail, dataError44}, 0},
        {"plain frame read with a key", a + bKeyed, &m_key, 3, -1, bKeyed, {dataError44}, 0},
        {"keyed frame read with another key", aKeyed + bOther, &m_otherKey, 3, -1, bOther, {dataError44}, 0},
        {"keyed frame read with its key", aKeyed + bKeyed, &m_key, 1, 44, bKeyed, {}, 0},
        {"keyed plaintext below sender and end marker", shortPlain + bKeyed, &m_key, 3, -1, bKeyed,
         {QStringLiteral("S_TMessage::ReadFromByte() Data error ID : 0")}, 0},
        {"keyed ciphertext not whole blocks", cut + bKeyed, &m_key, 3, -1, bKeyed, {dataError44}, 0},
        {"body shorter than its fields", resized(5) + b, nullptr, 3, -1, b, {dataError44}, 0},
        {"bytes left before the end marker", resized(13) + b, nullptr, 1, 44, b, {}, 0},
        {"length 0", withLength(0) + b, nullptr, 3, -1, {}, {invalid + "0"}, -1},
        {"length 21", withLength(21) + b, nullptr, 3, -1, {}, {invalid + "21"}, -1},
        {"length 0xFFFFFFFF", withLength(0xFFFFFFFFu) + b, nullptr, 3, -1, {}, {invalid + "4294967295"}, -1},
        {"length 0x80000000", withLength(0x80000000u) + b, nullptr, 3, -1, {}, {invalid + "2147483648"}, -1},
        {"length above the largest frame", withLength(S_TMessage::kMaxFrameSize + 1) + b, nullptr, 3, -1, {},
         {invalid + QString::number(S_TMessage::kMaxFrameSize + 1)}, -1},
        {"largest frame still waits", withLength(S_TMessage::kMaxFrameSize) + b, nullptr, 2, -1,
         withLength(S_TMessage::kMaxFrameSize) + b, {}, -1},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a full log budget and an empty line store, so the errors of one row cannot
        // suppress or add to those of the next.
        m_clock->Advance(10000);
        Lines();
        QByteArray buffer = c.input;
        ReadOutcome read = Read(buffer, c.cipher);
        EXPECT_EQ(read.result, c.result);
        EXPECT_EQ(bool(read.message), c.result <= 1);
        if (read.message) {
            EXPECT_EQ(read.message->GetType(), c.type);
            // A null cipher argument means the default cipher, and the message carries the cipher
            // it was read with.
            EXPECT_EQ(read.message->m_cipher, c.cipher ? c.cipher : C_TAESCipher::GetDefault());
        }
        EXPECT_EQ(buffer.toHex(), c.rest.toHex());
        const QStringList lines = Lines();
        for (const QString& error : c.errors) EXPECT_TRUE(HasError(lines, error)) << qPrintable(error);
        // Together with the search above this makes the list exact: each expected line is present
        // and the number of errors leaves no room for others.
        EXPECT_EQ(CountErrors(lines), c.errors.size()) << qPrintable(lines.join(QString()));
        if (c.next >= 0) {
            // The remaining bytes must read as a complete frame and leave nothing behind.
            ReadOutcome second = Read(buffer, c.cipher);
            EXPECT_EQ(second.result, c.next);
            EXPECT_TRUE(buffer.isEmpty());
        }
    }
}

TEST_F(Frames, BytesArrivingOneAtATime)
{
    const QByteArray frame = ConnectFrame();
    ASSERT_EQ(frame.size(), 32);
    QByteArray buffer;
    // The first 19 steps lack a full header and the later ones lack the end of the body. Both must
    // answer 2 and leave the collected bytes alone, as the caller keeps appending to the same
    // buffer.
    for (int i = 0; i < 31; ++i) {
        buffer.append(frame[i]);
        const QByteArray before = buffer;
        ReadOutcome read = Read(buffer);
        ASSERT_EQ(read.result, 2) << i;
        EXPECT_FALSE(read.message);
        ASSERT_EQ(buffer, before) << i;
    }
    buffer.append(frame[31]);
    ReadOutcome read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    auto* m = static_cast<S_TSessionConnect*>(read.message.get());
    EXPECT_EQ(m->session_id, 0x0102030405060708ull);
    EXPECT_EQ(m->slot_id, 5);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(Frames, OffsetFormReadsLikeThePartsFormAndRemovesOnce)
{
    const QByteArray a = ConnectFrame();
    const QByteArray b = EmptyFrame();
    const QByteArray unknown = Patched(a, [](QByteArray& p) { PutU16(p, 6, 58); });
    const QByteArray badTail = Patched(a, [](QByteArray& p) { PutU16(p, 30, 0); });
    const QByteArray badConstant = Patched(a, [](QByteArray& p) { PutU32(p, 8, 0); });
    // The first stream gives 1, 3, 1, 3, 1 and 2: three good frames, two refused ones that cost
    // only themselves, and 7 bytes that wait. In the second, the wrong constant also discards the
    // good frame behind it. The others cover a clean end, a header that is not complete and no
    // data at all.
    const std::vector<QByteArray> streams{
        a + unknown + b + badTail + a + b.left(7),
        a + b + badConstant + a,
        b + a,
        a.left(10),
        QByteArray(),
    };
    for (const QByteArray& stream : streams) {
        // The buffer-removing form: one removal per frame; stop on 0, 2 and 3, resume on the next call.
        QByteArray wrapped = stream;
        std::vector<std::pair<int, int>> expected;
        // The guard ends the loop if a faulty reader neither consumes bytes nor reports an end;
        // the comparison further down then fails instead of the test hanging.
        for (int guard = 0; guard < 100; ++guard) {
            ReadOutcome read = Read(wrapped);
            expected.emplace_back(read.result, read.message ? read.message->GetType() : -1);
            if (read.result == 0 || read.result == 2 || wrapped.isEmpty()) break;
        }
        QByteArray buffer = stream;
        int offset = 0;
        std::vector<std::pair<int, int>> got;
        // Mirrors the loop above call by call, with the offset moving forward while the buffer
        // keeps its bytes, so both lists of results and types must be equal.
        for (int guard = 0; guard < 100; ++guard) {
            S_TMessage* out = nullptr;
            const int before = offset;
            const int result = S_TMessage::ReadFromByte(buffer, offset, out, nullptr);
            // The caller owns the message handed out; the pointer is null when there is none.
            std::unique_ptr<S_TMessage> owned(out);
            got.emplace_back(result, out ? out->GetType() : -1);
            if (result == 2) {
                // Waiting must not move the offset, or the start of the incomplete frame would be
                // lost when more bytes arrive.
                EXPECT_EQ(offset, before);
            }
            if (result <= 1) {
                // Result 1 promises more bytes behind the message, and 0 means the offset has
                // reached the end of the buffer.
                EXPECT_EQ(result == 1, offset < buffer.size());
            }
            if (result == 0 || result == 2 || offset == buffer.size()) break;
        }
        // One removal at the end replaces one per frame, and what is left must be the same bytes.
        buffer.remove(0, offset);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(buffer.toHex(), wrapped.toHex());
    }
    // A cleared buffer means everything up to its end is consumed.
    QByteArray buffer = a + badConstant + a;
    // The buffer holds three frames of 32 bytes. The first call stops at 32, and the second meets
    // the wrong constant and moves to 96, past the good third frame.
    int offset = 0;
    S_TMessage* out = nullptr;
    EXPECT_EQ(S_TMessage::ReadFromByte(buffer, offset, out, nullptr), 1);
    delete out;
    EXPECT_EQ(offset, 32);
    EXPECT_EQ(S_TMessage::ReadFromByte(buffer, offset, out, nullptr), 3);
    // out still held the deleted message's address before this call, so the null proves that the
    // reader resets it on a refusal.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(offset, buffer.size());
    // An offset outside the buffer is refused the same way.
    offset = buffer.size() + 1;
    EXPECT_EQ(S_TMessage::ReadFromByte(buffer, offset, out, nullptr), 3);
    // The offset was 97 for a buffer of 96 and is brought back to the end, so removing that many
    // bytes remains valid.
    EXPECT_EQ(offset, buffer.size());
}

TEST_F(Frames, CheckProtocolAlone)
{
    const QByteArray a = ConnectFrame();
    QByteArray buffer = a.left(25);
    // The header is complete at 25 bytes and announces 32, so the check asks for more and keeps
    // the buffer.
    EXPECT_EQ(S_TMessage::CheckProtocol(buffer), 2);
    EXPECT_EQ(buffer, a.left(25));
    buffer = a + a;
    // The check answers 0 for a complete frame even with another behind it; the distinction
    // between 0 and 1 belongs to the full read.
    EXPECT_EQ(S_TMessage::CheckProtocol(buffer), 0);
    EXPECT_EQ(buffer, a + a);  // checking changes nothing
    buffer = Patched(a, [](QByteArray& p) { PutU32(p, 0, 5); }) + a;
    EXPECT_EQ(S_TMessage::CheckProtocol(buffer), 3);
    // A length of 5 is below the smallest frame, so there is no boundary to skip to and the good
    // second frame is dropped as well.
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_TRUE(HasError(Lines(), QStringLiteral("S_TMessage::CheckProtocol() Invalid length : 5")));
}

TEST_F(Frames, ReaderLogsSizesAndCreationAtLevel3)
{
    C_TLogFile::GetInstance()->EnableLog3(true);
    QByteArray buffer = ConnectFrame() + EmptyFrame();
    ReadOutcome read = Read(buffer);
    // Switched off before the first ASSERT, which would leave the test at once and keep level 3 on
    // for the tests after it.
    C_TLogFile::GetInstance()->EnableLog3(false);
    ASSERT_EQ(read.result, 1);
    const QStringList lines = Lines();
    // 54 is the whole buffer, 32 + 22, and 32 the length of the first frame. Spacing and line
    // ending are part of the match.
    EXPECT_TRUE(TestSupport::AnyLineContains(
        lines, QStringLiteral("<LOG3>  S_TMessage::ReadFromByte() data.size = 54 read size of message : 32\r\n")));
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, QStringLiteral("<LOG3> S_TMessage::ReadFromByte() message created ID : 44\r\n")));
}

// ---- what the body readers see

TEST_F(Frames, BodyReadersSeeTheirBodyAndNothingBeyond)
{
    S_TTestProbe probe;
    probe.m_a = 0x0102030405060708ull;
    probe.m_b = 0xA1B2C3D4u;
    const QByteArray after = EmptyFrame();

    for (C_TAESCipher* cipher : {C_TAESCipher::GetDefault(), &m_key}) {
        probe.m_cipher = cipher;
        QByteArray buffer = S_TMessage::ToByte(&probe) + after;
        // Reset in each pass, since the value left by the previous cipher would otherwise satisfy
        // the check without a read.
        S_TTestProbe::s_seenBody = -1;
        ReadOutcome read = Read(buffer, cipher);
        ASSERT_EQ(read.result, 1);
        // Both passes must show 12 bytes. Without a key the end marker and the next frame have to
        // be cut off; under the key the plaintext of 8 + 12 + 2 = 22 is padded to 32, and the
        // padding must stay hidden too.
        EXPECT_EQ(S_TTestProbe::s_seenBody, 12);
        EXPECT_EQ(static_cast<S_TTestProbe*>(read.message.get())->m_b, 0xA1B2C3D4u);
    }

    // Extra bytes before the end marker are shown to the reader, and accepted.
    probe.m_cipher = C_TAESCipher::GetDefault();
    QByteArray plain = Plain(S_TMessage::ToByte(&probe));
    // 32 is where the body ends, 20 + 12, so the three bytes land before the end marker. The frame
    // grows from 34 to 37 bytes and its length must say so, or the marker would be looked for in
    // the wrong place.
    plain.insert(32, QByteArray(3, '\x11'));
    PutU32(plain, 0, 37);
    QByteArray buffer = Scrambled(plain) + after;
    ReadOutcome read = Read(buffer);
    ASSERT_EQ(read.result, 1);
    EXPECT_EQ(S_TTestProbe::s_seenBody, 15);

    // Inside a larger buffer too.
    const QByteArray outer = QByteArray(100, '\x7F') + S_TMessage::ToByte(&probe) + QByteArray(50, '\x7F');
    // 100 filler bytes precede the frame and 50 follow it, so the reader's view must begin and end
    // with the frame and not with the buffer.
    std::unique_ptr<S_TMessage> inner(S_TMessage::CreateMessageFromByte(outer, 100));
    ASSERT_TRUE(inner);
    EXPECT_EQ(S_TTestProbe::s_seenBody, 12);
    EXPECT_EQ(static_cast<S_TTestProbe*>(inner.get())->m_a, 0x0102030405060708ull);
}

// ---- frames inside a larger buffer

TEST_F(Frames, CreateMessageFromByteAtAnOffset)
{
    const QByteArray a = ConnectFrame();
    const QByteArray filler(100, '\x33');
    const QByteArray outer = filler + a + filler;
    // The frame is still scrambled here, and the buffer is const, so unscrambling has to happen on
    // other bytes than the caller's.
    std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessageFromByte(outer, 100));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetType(), 44);
    EXPECT_EQ(m->m_receivedLength, 32u);
    EXPECT_EQ(m->GetSize(), 30u);
    EXPECT_EQ(m->m_cipher, C_TAESCipher::GetDefault());
    EXPECT_EQ(static_cast<S_TSessionConnect*>(m.get())->slot_id, 5);
    EXPECT_EQ(outer, filler + a + filler);  // the caller's buffer is not touched
    EXPECT_EQ(CountErrors(Lines()), 0);

    // The end marker is checked at offset + length - 2: the message is handed out with
    // the defaults of its body.
    const QByteArray badTail = Patched(a, [](QByteArray& p) { PutU16(p, 30, 0x0000); });
    // This differs from ReadFromByte, which refuses the same frame with 3. Here a non-null result
    // does not prove that the body was read; the untouched session id of 0 shows it.
    m.reset(S_TMessage::CreateMessageFromByte(filler + badTail + filler, 100));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_receivedLength, 32u);
    EXPECT_EQ(static_cast<S_TSessionConnect*>(m.get())->session_id, 0u);
    EXPECT_TRUE(HasError(Lines(), QStringLiteral("S_TMessage::FromByte tail invalid.")));

    // A body too short for its fields: handed out too, without a reader error line.
    QByteArray shortBody = Plain(a).left(25) + Le16(TDeployment::kEndMarker);
    // 25 bytes keep the header and 5 of the 10 body bytes, and the end marker makes 27. The marker
    // is therefore valid and the failure comes from the fields alone.
    PutU32(shortBody, 0, 27);
    m.reset(S_TMessage::CreateMessageFromByte(filler + Scrambled(shortBody), 100));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_receivedLength, 27u);
    EXPECT_EQ(CountErrors(Lines()), 0);

    const QString invalid = QStringLiteral("S_TMessage::CreateMessageFromByte() Invalid length : ");
    struct Bad
    {
        quint32 length;
        int trailing;  // bytes after the frame's 32
    };
    // No filler follows the frame, so 32 bytes plus the trailing ones are available. 0 and 21 are
    // below the minimum and 33 is one byte too many. 0x7FFFFFFF plus the offset 100 would overflow
    // a signed 32-bit sum, and 0xFFFFFFFF would become -1 as an int, so the length has to be
    // compared without such arithmetic.
    for (const Bad& bad : {Bad{0, 0}, Bad{21, 0}, Bad{33, 0}, Bad{1000, 10}, Bad{0x7FFFFFFFu, 0}, Bad{0xFFFFFFFFu, 50},
                           Bad{S_TMessage::kMaxFrameSize + 1, 0}}) {
        m_clock->Advance(10000);
        const QByteArray frame = Patched(a, [&](QByteArray& p) { PutU32(p, 0, bad.length); });
        m.reset(S_TMessage::CreateMessageFromByte(filler + frame + QByteArray(bad.trailing, 0), 100));
        EXPECT_FALSE(m) << bad.length;
        EXPECT_TRUE(HasError(Lines(), invalid + QString::number(bad.length))) << bad.length;
    }

    m.reset(S_TMessage::CreateMessageFromByte(filler + Patched(a, [](QByteArray& p) { PutU16(p, 6, 58); }), 100));
    EXPECT_FALSE(m);
    EXPECT_TRUE(HasError(Lines(), QStringLiteral("S_TMessage::CreateMessageFromByte() Unknown ID : 58")));

    // No header at the offset: none.
    EXPECT_EQ(S_TMessage::CreateMessageFromByte(outer, outer.size() - 19), nullptr);
    EXPECT_EQ(S_TMessage::CreateMessageFromByte(outer, outer.size() + 5), nullptr);
    EXPECT_EQ(S_TMessage::CreateMessageFromByte(outer, -1), nullptr);
}

TEST_F(Frames, FromByteRefusesFramesItCannotHold)
{
    S_TSessionConnect m;
    // FromByte takes bytes that are already unscrambled and fills a message the caller made,
    // unlike CreateMessageFromByte, which takes the scrambled frame and picks the class itself.
    const QByteArray plain = Plain(ConnectFrame());
    EXPECT_TRUE(S_TMessage::FromByte(&m, plain, 0));
    EXPECT_EQ(m.slot_id, 5);
    EXPECT_FALSE(S_TMessage::FromByte(nullptr, plain, 0));
    EXPECT_FALSE(S_TMessage::FromByte(&m, plain.left(31), 0));  // shorter than its length
    // From offset 1 only 31 bytes remain, and the length would be read from shifted bytes.
    EXPECT_FALSE(S_TMessage::FromByte(&m, plain, 1));
    EXPECT_FALSE(S_TMessage::FromByte(&m, plain, -4));
}

// ---- size after reading

TEST_F(Frames, ReadMessagesKeepTheirOwnSize)
{
    QByteArray buffer = ConnectFrame(&m_key);
    ASSERT_EQ(buffer.size(), 44);
    ReadOutcome read = Read(buffer, &m_key);
    ASSERT_EQ(read.result, 0);
    // GetSize describes the message as it would be written without a key. The received length is
    // kept apart, because 44 includes the padding and would give a wrong size when the message is
    // written again.
    EXPECT_EQ(read.message->GetSize(), 30u);
    EXPECT_EQ(read.message->m_receivedLength, 44u);
    std::unique_ptr<S_TMessage> copy(S_TMessage::Clone(read.message.get()));
    EXPECT_EQ(copy->GetSize(), 30u);
    EXPECT_EQ(static_cast<S_TSessionConnect*>(copy.get())->slot_id, 5);
    // 32 bytes mean the copy is written without a key although its source was read with one: the
    // cipher does not pass to the clone. Code that forwards a clone under a key has to set it, as
    // the next line does.
    EXPECT_EQ(S_TMessage::ToByte(copy.get()).size(), 32);
    copy->m_cipher = &m_key;
    EXPECT_EQ(S_TMessage::ToByte(copy.get()).size(), 44);

    // A received RTT request answered with a copy goes out as a 43-byte frame.
    S_TRtt request;
    request.m_sendTime = 1000;
    // The packet size is a field value and does not lengthen the frame, which stays at 41 + 2
    // bytes.
    request.m_packet_size = 3000;
    request.counter = 7;
    buffer = S_TMessage::ToByte(&request);
    read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    std::unique_ptr<S_TMessage> answer(S_TMessage::Clone(read.message.get()));
    static_cast<S_TRtt*>(answer.get())->m_ack = true;
    const QByteArray reply = S_TMessage::ToByte(answer.get());
    // The copy has to keep the size of the fields, 41. Taking over the received 43 would make the
    // answer two bytes longer.
    ASSERT_EQ(reply.size(), 43);
    EXPECT_EQ(GetU16(Plain(reply), 41), TDeployment::kEndMarker);
}

// ---- the writer's refusals

TEST_F(Frames, WriterRefusesFramesItCannotMakeWhole)
{
    // Each row builds its message on demand, and the loop takes ownership, so a factory may return
    // a probe, a real message or null.
    struct Refusal
    {
        const char* name;
        std::function<S_TMessage*()> make;
        QString error;  // the line, or its start when it ends in a space
    };
    // Size 0 keeps the probe's own 32. Any other value goes into the size check and is then
    // compared with the position 32 that the body writer reaches.
    auto probe = [](quint32 size, S_TTestProbe::T_Write write) {
        auto* p = new S_TTestProbe;
        p->m_sizeOverride = size;
        p->m_write = write;
        return p;
    };
    C_TAESCipher* shortKey = &m_shortKey;
    // The size is checked before the body is written: 10 is below the header, and the largest
    // frame size minus 1 passes it once the 2-byte end marker is added. A body that stops before
    // or after its size is refused in both directions, 33 against 32 and 31 against 32.
    const std::vector<Refusal> refusals{
        {"size below the header", [&] { return probe(10, S_TTestProbe::kWriteWell); },
         QStringLiteral("S_TMessage::ToByte() invalid size ID : 60001 size : 10")},
        {"size above the largest frame", [&] { return probe(S_TMessage::kMaxFrameSize - 1, S_TTestProbe::kWriteWell); },
         QStringLiteral("S_TMessage::ToByte() invalid size ID : 60001 size : ") + QString::number(S_TMessage::kMaxFrameSize - 1)},
        {"body fails", [&] { return probe(0, S_TTestProbe::kWriteFail); },
         QStringLiteral("S_TMessage::ToByte() body not written ID : 60001 size : 32 written : -1")},
        {"body longer than its size", [&] { return probe(31, S_TTestProbe::kWriteWell); },
         QStringLiteral("S_TMessage::ToByte() body not written ID : 60001 size : 31 written : 32")},
        {"body shorter than its size", [&] { return probe(33, S_TTestProbe::kWriteWell); },
         QStringLiteral("S_TMessage::ToByte() body not written ID : 60001 size : 33 written : 32")},
        {"body grows the buffer", [&] { return probe(0, S_TTestProbe::kWriteGrow); },
         QStringLiteral("S_TMessage::ToByte() body not written ID : 60001 size : 32 written : ")},
        {"key of 5 bytes", [&] {
             S_TSessionConnect* m = Connect();
             m->m_cipher = shortKey;
             return m;
         },
         QStringLiteral("S_TMessage::ToByte() AES failed ID : 44")},
        {"text of 65536 bytes", [&] {
             auto* m = new S_TInfo;
             // 65536 is one more than a 16-bit length can hold, so the writer must fail rather
             // than store a length of 0 in front of the text.
             m->m_stringInfo = QString(65536, QLatin1Char('t'));
             return m;
         },
         QStringLiteral("S_TMessage::ToByte() body not written ID : 3 ")},
        {"no message", [] { return nullptr; }, QStringLiteral("S_TMessage::ToByte() no message")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<S_TMessage> m(r.make());
        // An empty array is the sign of a refusal for the caller; a partly written frame is not
        // handed out, and the reason goes to the log.
        EXPECT_TRUE(S_TMessage::ToByte(m.get()).isEmpty());
        const QStringList lines = Lines();
        // An error ending in a space is the start of the line; the rest depends on the class.
        const bool found = r.error.endsWith(QLatin1Char(' '))
                               ? TestSupport::AnyLineContains(lines, QStringLiteral("<ERROR> ") + r.error)
                               : HasError(lines, r.error);
        EXPECT_TRUE(found) << qPrintable(lines.join(QString()));
    }

    // The same key leaves the exempt handshake written plain.
    S_TServerAskConnect ask;
    ask.m_tokenBO = QStringLiteral("tok");
    ask.m_cipher = &m_shortKey;
    QByteArray frame = S_TMessage::ToByte(&ask);
    // The frame has no padding, which shows that the unusable key was not applied to this exempt
    // type.
    ASSERT_EQ(quint32(frame.size()), ask.GetSize() + 2);
    // Reading skips decryption for the same type, so the same unusable key is no obstacle on this
    // side either.
    ReadOutcome read = Read(frame, &m_shortKey);
    EXPECT_EQ(read.result, 0);
}

TEST_F(Frames, AFiveByteKeyRefusesEveryEncryptedTypeAndReadsNothing)
{
    int refused = 0;
    for (quint16 code : RegisteredCodes()) {
        if (S_TMessage::IsAesExempt(code)) continue;
        // Each refusal logs an error, so without a quiet spell per code the log budget could run
        // out and a later expected line would be missing.
        m_clock->Advance(10000);
        std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(code));
        m->m_cipher = &m_shortKey;
        EXPECT_TRUE(S_TMessage::ToByte(m.get()).isEmpty()) << code;
        EXPECT_TRUE(HasError(Lines(), QStringLiteral("S_TMessage::ToByte() AES failed ID : ") + QString::number(code))) << code;
        ++refused;
    }
    EXPECT_GT(refused, 0);
    // A sound buffer's own payload step fails the same way: nothing leaves in clear.
    S_TSoundBuffer sound;
    // Code 170 is exempt from the frame's AES, so the loop above skipped it. Its samples go
    // through the key in the body writer, and that failure has to reject the whole frame.
    sound.m_cipher = &m_shortKey;
    const QByteArray samples(160, '\x42');
    sound.SetSamples(samples.constData(), quint16(samples.size()));
    const QByteArray soundFrame = S_TMessage::ToByte(&sound);
    EXPECT_TRUE(soundFrame.isEmpty());
    EXPECT_FALSE(soundFrame.contains(samples));

    QByteArray buffer = ConnectFrame(&m_key) + EmptyFrame(&m_key);
    ReadOutcome read = Read(buffer, &m_shortKey);
    EXPECT_EQ(read.result, 3);
    // Only the first frame is consumed. Its length is in clear, so the reader can step over it
    // without being able to decrypt it.
    EXPECT_EQ(buffer, EmptyFrame(&m_key));
    EXPECT_TRUE(HasError(Lines(), QStringLiteral("S_TMessage::ReadFromByte() Data error ID : 44")));
}

// ---- bounds inside a body

TEST_F(Frames, SessionDescriptionCountsAndLengthsStayInsideTheFrame)
{
    S_TSessionDescription d;
    d.max_user = 7;
    d.m_reservedSlots = {1, 2, 3};
    const QByteArray frame = S_TMessage::ToByte(&d);
    // 96 counts the header, the fixed fields and the counts, with empty texts. Each reserved slot
    // adds one byte and the end marker two, 101 in total.
    ASSERT_EQ(frame.size(), 96 + 3 + 2);

    // Reserved-slot count 200 over the 3 bytes left before the end marker.
    QByteArray plain = Plain(frame);
    // The reserved-slot count is at 20 + 26 + 46 = 92, and the three slots follow at 94.
    const int c1 = 20 + 26 + 46;
    ASSERT_EQ(GetU16(plain, c1), 3);
    // The frame ends with the second count at 97 and the end marker at 99. Removing 97 and 98 puts
    // the marker directly behind the three slots, so a count of 200 would run into it and beyond
    // the frame.
    plain.remove(plain.size() - 4, 2);  // drop the second count
    PutU16(plain, c1, 200);
    PutU32(plain, 0, quint32(plain.size()));
    QByteArray buffer = Scrambled(plain) + EmptyFrame();
    ReadOutcome read = Read(buffer);
    EXPECT_EQ(read.result, 3);
    EXPECT_EQ(buffer, EmptyFrame());
    EXPECT_TRUE(HasError(Lines(), QStringLiteral("S_TMessage::ReadFromByte() Data error ID : 60")));

    // A name length of 0xFFFF reads only the length field; max_user follows it.
    plain = Plain(frame);
    // The name length is at 20 + 24 = 44. With 0xFFFF the name stays empty and the next field is
    // read right after the two length bytes, so the frame keeps its size and the later fields
    // their places.
    PutU16(plain, 20 + 24, 0xFFFF);
    buffer = Scrambled(plain);
    read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    auto* got = static_cast<S_TSessionDescription*>(read.message.get());
    EXPECT_TRUE(got->name.isEmpty());
    EXPECT_EQ(got->max_user, 7);
}

// ---- field lists

namespace {
// A list that branches on something other than its fields, as no message may: a walk over
// a "wide" record and one over a narrow one part ways after the first field.
struct S_TBranchingRecord
{
    bool wide = false;  // not a field: picks the list
    quint32 count = 0;
    QString text;
    quint64 id = 0;
    QString label;

    // The same list serves different visitors: a tape that records the fields it is shown and a
    // copier that replays a tape into another record. Pairing goes by position, so both walks have
    // to show the same types in the same order.
    template <class V>
    void Fields(V& v)
    {
        v.U32("count", count);
        if (wide)
            v.U64("id", id);
        else
            v.String("text", text);
        v.String("label", label);
    }
};
}  // namespace

TEST(FieldLists, ACopyStopsWhereTwoWalksPartWays)
{
    S_TBranchingRecord wide;
    wide.wide = true;
    wide.count = 7;
    wide.id = 0x0102030405060708ULL;
    wide.label = QStringLiteral("wide");
    S_TFieldTape tape;
    VisitFields(wide, tape);
    // The wide walk records count, id and label; text is not on the tape because the branch
    // skipped it.
    ASSERT_EQ(tape.Entries().size(), 3);

    // The second field differs in type: nothing is read as a member of another type, and
    // nothing after it is copied.
    S_TBranchingRecord narrow;
    narrow.text = QStringLiteral("kept");
    narrow.label = QStringLiteral("kept too");
    S_TFieldCopier copier(tape);
    // count pairs with count. Next the tape has a 64-bit number where this walk asks for a text,
    // and the copier fails there.
    narrow.Fields(copier);
    EXPECT_TRUE(copier.Failed());
    // The copy is not undone on failure: fields before the parting keep their new values, so a
    // failed copy leaves a mixture.
    EXPECT_EQ(narrow.count, 7u);
    EXPECT_EQ(narrow.text, QStringLiteral("kept"));
    // The third field is a label on both sides and would fit, but once the copier has failed it
    // skips the rest.
    EXPECT_EQ(narrow.label, QStringLiteral("kept too"));

    // Same walk: every field pairs with its counterpart.
    S_TBranchingRecord other;
    other.wide = true;
    // The tape is not used up by the first copier and can be replayed again.
    S_TFieldCopier same(tape);
    other.Fields(same);
    EXPECT_FALSE(same.Failed());
    EXPECT_EQ(other.count, 7u);
    EXPECT_EQ(other.id, wide.id);
    EXPECT_EQ(other.label, QStringLiteral("wide"));
}

namespace {
// A frame in clear (as the reader has it after unscrambling) around a body.
QByteArray ClearFrameAround(const QByteArray& body)
{
    // The header starts as zeros, so selector, type and sender id are 0. The nesting reader below
    // has type 0x7FF0 and its tests expect FromByte to fill it from such a frame.
    QByteArray frame(int(S_TMessage::kHeaderSize), '\0');
    frame.append(body);
    frame.append(char(TDeployment::kEndMarker & 0xFF)).append(char(TDeployment::kEndMarker >> 8));
    // Set after body and end marker are appended, because the length counts the whole frame.
    qToLittleEndian<quint32>(quint32(frame.size()), reinterpret_cast<uchar*>(frame.data()));
    qToLittleEndian<quint32>(TDeployment::kProtocolConstant, reinterpret_cast<uchar*>(frame.data() + 8));
    return frame;
}

// A body that holds a whole scrambled frame, read from inside the body's reader as a logical
// frame's reader reads its messages; with more levels, the reader first reads another such
// frame from inside its own body. Each level checks that its body stayed as it was.
class S_TNestingReader : public S_TMessage
{
public:
    // Tests build this class directly and pass it to FromByte, so its type needs no registration
    // with the factory.
    explicit S_TNestingReader(int levels) : S_TMessage(0x7FF0), m_levels(levels) {}
    int ChildFromByte(const QByteArray& buffer, int offset) override
    {
        const char* data = buffer.constData();
        const int size = buffer.size();
        // This constructor makes a deep copy. A plain copy of the buffer could share its bytes and
        // would then change along with them.
        const QByteArray before(data, size);
        bool innerRead = false;
        if (m_levels > 1) {
            S_TNestingReader next(m_levels - 1);
            // Wraps the same body in a new clear frame and reads it with one level less, so a
            // further body reader runs while this one is still active. The inner m_ok is included,
            // so damage at any depth reaches the outermost reader.
            innerRead = S_TMessage::FromByte(&next, ClearFrameAround(buffer.mid(offset)), 0) && next.m_ok;
            m_innerType = next.m_innerType;
        } else {
            // At the last level the body itself is a whole scrambled frame, read at the body's
            // offset in the view this reader was given.
            std::unique_ptr<S_TMessage> inner(S_TMessage::CreateMessageFromByte(buffer, offset));
            innerRead = inner != nullptr;
            m_innerType = inner ? inner->GetType() : -1;
        }
        // The order matters: the old bytes are compared only after address and size have proved
        // unchanged, because data might no longer be valid if the view had moved.
        m_ok = innerRead && buffer.constData() == data && buffer.size() == size && QByteArray(data, size) == before;
        // Reports the whole body as consumed, whatever the inner read gave; the outcome is carried
        // by m_ok.
        return size;
    }
    const int m_levels;
    bool m_ok = false;
    int m_innerType = -1;
};
}  // namespace

// The reader of a body gets a view that the frame code reuses from frame to frame; a frame
// read inside that body, at any depth, must not move an outer reader's view.
TEST(BodyViews, AFrameReadInsideABodyLeavesTheOuterBodyAsItWas)
{
    S_TEmpty empty;
    const QByteArray inner = S_TMessage::ToByte(&empty);
    ASSERT_FALSE(inner.isEmpty());
    // Six depths keep up to six body views in use at once, so reuse of a view that is still being
    // read would show at one of them.
    for (int levels = 1; levels <= 6; ++levels) {
        SCOPED_TRACE(levels);
        S_TNestingReader reader(levels);
        ASSERT_TRUE(S_TMessage::FromByte(&reader, ClearFrameAround(inner), 0));
        EXPECT_TRUE(reader.m_ok);
        // The type is handed up from the innermost reader through each level, so it also proves
        // that the recursion reached the EMPTY frame.
        EXPECT_EQ(reader.m_innerType, int(S_TEmpty::kType));
    }
}
