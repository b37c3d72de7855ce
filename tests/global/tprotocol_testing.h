#pragma once
#include <limits>
// Helpers shared by the protocol tests: frames taken apart and put back together with the
// scrambler (to look at or damage the bytes under the scrambling), bodies written and read
// through the body codecs, every body field of a message by name, and the round-trip and
// truncation runners of the per-family case tables.
#include "c_taescipher.h"
#include "c_tcryptoxor32.h"
#include "codecprobe/codecprobe.h"
#include "s_tmediabuffer.h"
#include "s_tmessage.h"
#include "tdeployment.h"
#include "testsupport.h"
#include "tprotocolfields.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

// Readable failures: texts and byte arrays print as themselves.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << bytes.toHex().toStdString();
}
inline void PrintTo(const QJsonObject& fields, std::ostream* os)
{
    *os << QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString();
}

namespace FrameTesting {
// The largest 64-bit id, for cases at the edge of a field's width.
constexpr quint64 kMax64 = std::numeric_limits<quint64>::max();

using Message = std::unique_ptr<S_TMessage>;

const QString kKey16 = QStringLiteral("000102030405060708090a0b0c0d0e0f");

// ---- bytes

// Hex text to bytes; spaces may group the digits.
inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Distinct, reproducible bytes.
inline QByteArray Pattern(int size, int seed = 1)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

inline QByteArray Le16(quint16 v)
{
    uchar b[2];
    qToLittleEndian<quint16>(v, b);
    return QByteArray(reinterpret_cast<const char*>(b), 2);
}
inline QByteArray Le32(quint32 v)
{
    uchar b[4];
    qToLittleEndian<quint32>(v, b);
    return QByteArray(reinterpret_cast<const char*>(b), 4);
}
inline QByteArray Le64(quint64 v)
{
    uchar b[8];
    qToLittleEndian<quint64>(v, b);
    return QByteArray(reinterpret_cast<const char*>(b), 8);
}
// Through replace() rather than a raw pointer: the compiler cannot see the array's size
// behind data() and warns about writes it takes for overflows.
inline void PutU16(QByteArray& bytes, int at, quint16 v)
{
    bytes.replace(at, 2, Le16(v));
}
inline void PutU32(QByteArray& bytes, int at, quint32 v)
{
    bytes.replace(at, 4, Le32(v));
}
inline quint16 GetU16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}
inline quint32 GetU32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}
inline quint64 GetU64(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

// ---- frames

// The scrambler over bytes 6 to the end, keyed by the selector at bytes 4-5.
inline QByteArray ScramblerPass(QByteArray bytes, bool scramble)
{
    if (bytes.size() >= 6) {
        const quint64 key = C_TCryptoXOR32::KeyFromSelector(GetU16(bytes, 4));
        C_TCryptoXOR32 x(key);
        if (scramble) {
            x.Encrypt(bytes.data() + 6, bytes.size() - 6, int(key & 0xF));
        } else {
            x.Decrypt(bytes.data() + 6, bytes.size() - 6, int(key & 0xF));
        }
    }
    return bytes;
}

// The frame after unscrambling bytes 6 to the end.
inline QByteArray Plain(const QByteArray& frame)
{
    return ScramblerPass(frame, false);
}

// Scrambles bytes 6 to the end again.
inline QByteArray Scrambled(const QByteArray& plain)
{
    return ScramblerPass(plain, true);
}

// AES-CBC with PKCS #7 under the deployment's IV, straight from Crypto++: the reference the
// codec's AES step is compared with.
inline QByteArray ReferenceAes(const QString& hexKey, const QByteArray& clear)
{
    const QByteArray key = QByteArray::fromHex(hexKey.toLatin1());
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption e;
    e.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.constData()), size_t(key.size()), TDeployment::kAesIv,
                   sizeof TDeployment::kAesIv);
    std::string out;
    CryptoPP::StringSource source(std::string(clear.constData(), size_t(clear.size())), true,
                                  new CryptoPP::StreamTransformationFilter(e, new CryptoPP::StringSink(out)));
    return QByteArray(out.data(), int(out.size()));
}

inline QByteArray Frame(const S_TMessage& message)
{
    return S_TMessage::ToByte(&message);
}

// A message of any code whose body is exactly the given bytes: frames a peer could send,
// bodies the classes would never write, envelopes around bytes no C_TFrame object holds.
class S_TRawBody : public S_TMessage
{
public:
    S_TRawBody(quint16 type, const QByteArray& body) : S_TMessage(type), m_body(body) {}
    quint32 GetSize() const override { return kHeaderSize + quint32(m_body.size()); }
    int ChildToByte(QByteArray& buffer) const override
    {
        S_TFieldWriter w(buffer, int(kHeaderSize));
        w.Bytes(m_body);
        return w.Result();
    }
    QByteArray m_body;
};

// The keyless frame of a type code around the given body bytes.
inline QByteArray RawFrame(quint16 type, const QByteArray& body)
{
    S_TRawBody raw(type, body);
    return S_TMessage::ToByte(&raw);
}

struct ReadOutcome
{
    int result = -1;
    Message message;
};

inline ReadOutcome Read(QByteArray& buffer, C_TAESCipher* cipher = nullptr)
{
    ReadOutcome outcome;
    S_TMessage* out = nullptr;
    outcome.result = S_TMessage::ReadFromByte(buffer, out, cipher);
    outcome.message.reset(out);
    return outcome;
}

// Cuts exactly one frame from the bytes and hands out its message.
inline Message ReadOneFrame(const QByteArray& frame, C_TAESCipher* cipher, int* result)
{
    QByteArray buffer = frame;
    ReadOutcome read = Read(buffer, cipher);
    *result = read.result;
    EXPECT_TRUE(buffer.isEmpty());
    return std::move(read.message);
}

// Every code the factory knows, in ascending order.
inline std::vector<quint16> RegisteredCodes()
{
    std::vector<quint16> codes;
    for (int code = 0; code <= 0xFFFF; ++code) {
        Message m(S_TMessage::CreateMessage(quint16(code)));
        if (m) codes.push_back(quint16(code));
    }
    return codes;
}

inline C_TAESCipher* KeyedCipher()
{
    static C_TAESCipher* cipher = [] {
        auto* c = new C_TAESCipher();
        c->SetKey(kKey16);
        return c;
    }();
    return cipher;
}

inline C_TAESCipher* OtherCipher()
{
    static C_TAESCipher* cipher = [] {
        auto* c = new C_TAESCipher();
        c->SetKey(QStringLiteral("f0e0d0c0b0a090807060504030201000f0e0d0c0b0a09080"));
        return c;
    }();
    return cipher;
}

// ---- bodies

// The body as ChildToByte writes it into a buffer sized for the frame; null on failure.
// Without `written` the write must succeed and fill exactly the size.
inline QByteArray Body(const S_TMessage& message, int* written = nullptr)
{
    const int size = int(message.GetSize());
    QByteArray buffer(size + 2, '\0');
    const int result = message.ChildToByte(buffer);
    if (written) {
        *written = result;
    } else {
        EXPECT_EQ(result, size) << message.ToString().toStdString();
    }
    if (result == kFieldFailed) return QByteArray();
    return buffer.mid(20, size - 20);
}

// ChildFromByte over a buffer that ends where the body ends.
inline int ReadBody(S_TMessage& message, const QByteArray& body)
{
    return message.ChildFromByte(QByteArray(20, '\0') + body, 20);
}

// Reads a body into a new message of the code.
inline Message ReadBody(quint16 code, const QByteArray& body, int* result, C_TAESCipher* cipher = nullptr)
{
    Message message(S_TMessage::CreateMessage(code));
    if (!message) return message;
    if (cipher) message->m_cipher = cipher;
    *result = ReadBody(*message, body);
    return message;
}

inline QString FirstWord(const QString& text)
{
    return text.section(QLatin1Char(' '), 0, 0);
}

// ---- log lines

// True when one of the lines is exactly this error.
inline bool HasError(const QStringList& lines, const QString& text)
{
    const QString tail = QStringLiteral(" <ERROR> ") + text + QStringLiteral("\r\n");
    for (const QString& line : lines)
        if (line.endsWith(tail)) return true;
    return false;
}

inline int CountErrors(const QStringList& lines)
{
    int n = 0;
    for (const QString& line : lines)
        if (line.contains(QStringLiteral(" <ERROR> "))) ++n;
    return n;
}

// ---- fields

// Every body field of a message under the peer codec's names, as the codec probe gives them
// to the cross-check (tests/global/codecprobe): made from the class's field list, or by the
// probe's converter of a hand-written body. Equal maps mean equal messages of one class.
inline QJsonObject Fields(const S_TMessage& message)
{
    const S_TProbeCodec* codec = FindProbeCodec(message.GetType());
    EXPECT_NE(codec, nullptr) << "no field map for code " << message.GetType();
    return codec ? codec->toFields(message) : QJsonObject();
}

// ---- the round-trip table

struct Case {
    const char* label;
    quint16 code;
    const char* name;  // first word of the log text
    quint32 size;      // GetSize, 20 + body (keyless)
    bool fixed;        // only fixed-width fields: any shorter body fails the read
    std::function<S_TMessage*()> make;
    const char* body = nullptr;  // exact body in hex, when checked
};

// A new T filled by fill, from a sender the frames can be told by.
template <class T>
std::function<S_TMessage*()> Make(std::function<void(T&)> fill)
{
    return [fill]() -> S_TMessage* {
        T* message = new T();
        fill(*message);
        message->m_senderId = 0x1122334455667788ULL;
        return message;
    };
}

// The same for a class that serves several codes.
template <class T>
std::function<S_TMessage*()> Make(quint16 code, std::function<void(T&)> fill)
{
    return [code, fill]() -> S_TMessage* {
        T* message = new T(code);
        fill(*message);
        message->m_senderId = 0x1122334455667788ULL;
        return message;
    };
}

inline void ExpectSameMessage(const S_TMessage& expected, const S_TMessage& actual)
{
    EXPECT_EQ(typeid(expected), typeid(actual));
    EXPECT_EQ(expected.GetType(), actual.GetType());
    EXPECT_EQ(Fields(expected), Fields(actual));
    EXPECT_EQ(expected.GetSize(), actual.GetSize());
    EXPECT_EQ(expected.ToString(), actual.ToString());
    EXPECT_EQ(Body(actual), Body(expected));
}

// Writes each case, reads it back through the body codec and through keyless and keyed
// frames, and compares field by field; a clone, of the source or of what was read, gives
// the same frame at the same selector.
inline void RunRoundTrips(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Message source(c.make());
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetType(), c.code);
        EXPECT_EQ(source->GetSize(), c.size);
        EXPECT_EQ(source->GetSize(), c.size) << "a second call gives the same size";
        EXPECT_EQ(FirstWord(source->ToString()), QString::fromLatin1(c.name));
        if (c.size > S_TMessage::kHeaderSize) {
            EXPECT_FALSE(Fields(*source).isEmpty()) << "a body names its fields";
        }

        int written = 0;
        const QByteArray body = Body(*source, &written);
        EXPECT_EQ(written, int(c.size));
        ASSERT_EQ(body.size(), int(c.size) - 20);
        if (c.body) {
            EXPECT_EQ(body.toHex(), QByteArray(c.body)) << "exact body";
        }

        // Body codec: read back into a message made by the factory.
        int readResult = 0;
        Message read = ReadBody(c.code, body, &readResult);
        ASSERT_TRUE(read);
        EXPECT_EQ(readResult, int(c.size)) << "the reader stops after the last field";
        ExpectSameMessage(*source, *read);

        // Bytes left between the last field and the end marker are accepted.
        Message padded = ReadBody(c.code, body + QByteArray(3, '\x5A'), &readResult);
        EXPECT_EQ(readResult, int(c.size));
        ExpectSameMessage(*source, *padded);

        // Clone: same header values and body, so the same frame at the same selector.
        Message clone(S_TMessage::Clone(source.get()));
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->m_cipherSelector, source->m_cipherSelector);
        EXPECT_EQ(clone->m_senderId, source->m_senderId);
        EXPECT_EQ(clone->m_cipher, C_TAESCipher::GetDefault());
        ExpectSameMessage(*source, *clone);
        const QByteArray frame = S_TMessage::ToByte(source.get());
        ASSERT_EQ(frame.size(), int(c.size) + 2);
        EXPECT_EQ(S_TMessage::ToByte(clone.get()), frame);

        // Whole frame, keyless.
        int result = -1;
        Message fromFrame = ReadOneFrame(frame, nullptr, &result);
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(fromFrame);
        EXPECT_EQ(fromFrame->m_senderId, source->m_senderId);
        EXPECT_EQ(fromFrame->m_receivedLength, c.size + 2);
        ExpectSameMessage(*source, *fromFrame);
        Message cloneOfRead(S_TMessage::Clone(fromFrame.get()));
        EXPECT_EQ(S_TMessage::ToByte(cloneOfRead.get()), frame);

        // Keyed: the connection's context is given before the first size is taken.
        Message keyedSource(c.make());
        keyedSource->m_cipherSelector = source->m_cipherSelector;
        keyedSource->m_cipher = KeyedCipher();
        const QByteArray keyed = S_TMessage::ToByte(keyedSource.get());
        if (S_TMessage::IsAesExempt(c.code)) {
            EXPECT_EQ(keyed.size(), int(keyedSource->GetSize()) + 2) << "exempt types keep the plain layout";
            // Only a media payload carries an AES of its own.
            if (!dynamic_cast<const S_TMediaBuffer*>(keyedSource.get())) {
                EXPECT_EQ(keyed, frame) << "exempt types keep the plain layout";
            }
        } else {
            EXPECT_EQ(keyed.size(), 12 + ((int(c.size) - 10) / 16 + 1) * 16);
        }
        Message keyedClone(S_TMessage::Clone(keyedSource.get()));
        keyedClone->m_cipher = KeyedCipher();
        EXPECT_EQ(S_TMessage::ToByte(keyedClone.get()), keyed);
        Message fromKeyed = ReadOneFrame(keyed, KeyedCipher(), &result);
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(fromKeyed);
        ExpectSameMessage(*keyedSource, *fromKeyed);
    }
}

// Every cut of every body stays inside it: the read fails or ends within the cut.
inline void RunTruncations(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Message source(c.make());
        const QByteArray body = Body(*source);
        for (int cut = 0; cut < body.size(); ++cut) {
            // Large bodies: every cut near both ends, a sample in between.
            if (body.size() > 4096 && cut > 64 && cut < body.size() - 64 && cut % 997 != 0) continue;
            SCOPED_TRACE(cut);
            int result = 0;
            Message read = ReadBody(c.code, body.left(cut), &result);
            ASSERT_TRUE(read);
            EXPECT_TRUE(result == kFieldFailed || (result >= 20 && result <= 20 + cut)) << result;
            if (c.fixed) {
                EXPECT_EQ(result, kFieldFailed) << "a fixed-width field past the end fails the read";
            }
        }
    }
}

}  // namespace FrameTesting

// The code under which the frame tests register a message class of their own; the factory
// tests, linked into the same program, leave it out of the protocol's table.
constexpr quint16 kTestProbeCode = 60001;
