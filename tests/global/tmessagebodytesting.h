#pragma once
// Helpers of the body tests of the link-statistics, media, resource and contact messages:
// bodies written and read through the body codecs, frames through the frame codec, and a
// round-trip table runner that compares every body field by name.
#include "c_taescipher.h"
#include "s_tmessage.h"
#include "tprotocolfields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>
#include <vector>

namespace BodyTesting {

using Message = std::unique_ptr<S_TMessage>;
// Every body field of a message, as "name=value" texts.
using FieldsOf = std::function<QStringList(const S_TMessage&)>;

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline QString FirstWord(const QString& text)
{
    return text.section(QLatin1Char(' '), 0, 0);
}

// The body as ChildToByte writes it into a buffer sized for the frame; null on failure.
inline QByteArray Body(const S_TMessage& message, int* written = nullptr)
{
    const int size = int(message.GetSize());
    QByteArray buffer(size + 2, '\0');
    const int result = message.ChildToByte(buffer);
    if (written) *written = result;
    if (result == kFieldFailed) return QByteArray();
    return buffer.mid(20, size - 20);
}

// Reads a body into a new message of the code, the buffer ending where the body ends.
inline Message ReadBody(quint16 code, const QByteArray& body, int* result, C_TAESCipher* cipher = nullptr)
{
    Message message(S_TMessage::CreateMessage(code));
    if (!message) return message;
    if (cipher) message->m_cipher = cipher;
    const QByteArray buffer = QByteArray(20, '\0') + body;
    *result = message->ChildFromByte(buffer, 20);
    return message;
}

// A message of any code whose body is exactly the given bytes: frames a peer could send.
class S_TRawBody : public S_TMessage
{
public:
    S_TRawBody(quint16 type, const QByteArray& body) : S_TMessage(type), m_body(body) {}
    quint32 GetSize() const override { return kHeaderSize + quint32(m_body.size()); }
    int ChildToByte(QByteArray& buffer) const override
    {
        S_TFieldWriter w(buffer, kHeaderSize);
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

// Cuts exactly one frame from the bytes and hands out its message.
inline Message ReadOneFrame(const QByteArray& frame, C_TAESCipher* cipher, int* result)
{
    QByteArray buffer = frame;
    S_TMessage* out = nullptr;
    *result = S_TMessage::ReadFromByte(buffer, out, cipher);
    EXPECT_TRUE(buffer.isEmpty());
    return Message(out);
}

inline C_TAESCipher* KeyedCipher()
{
    static C_TAESCipher* cipher = [] {
        auto* c = new C_TAESCipher();
        c->SetKey(QStringLiteral("000102030405060708090a0b0c0d0e0f"));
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

// One case of the round-trip table.
struct Case {
    const char* label;
    quint16 code;
    const char* name;  // first word of the log text
    quint32 size;      // GetSize, 20 + body (keyless)
    bool fixed;        // only fixed-width fields: any shorter body fails the read
    std::function<S_TMessage*()> make;
    const char* body = nullptr;  // exact body in hex, when checked
};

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

inline void ExpectSameMessage(const FieldsOf& fields, const S_TMessage& expected, const S_TMessage& actual)
{
    EXPECT_EQ(typeid(expected), typeid(actual));
    EXPECT_EQ(expected.GetType(), actual.GetType());
    EXPECT_EQ(fields(expected), fields(actual));
    EXPECT_EQ(expected.GetSize(), actual.GetSize());
    EXPECT_EQ(expected.ToString(), actual.ToString());
}

// Writes each case, reads it back through the body codec and through keyless and keyed
// frames, and compares field by field; a clone gives the same frame at the same selector.
inline void RunRoundTrips(const std::vector<Case>& cases, const FieldsOf& fields)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Message source(c.make());
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetType(), c.code);
        EXPECT_EQ(source->GetSize(), c.size);
        EXPECT_EQ(source->GetSize(), c.size) << "a second call gives the same size";
        EXPECT_EQ(FirstWord(source->ToString()), QString::fromLatin1(c.name));
        EXPECT_FALSE(fields(*source).isEmpty());

        int written = 0;
        const QByteArray body = Body(*source, &written);
        EXPECT_EQ(written, int(c.size));
        ASSERT_EQ(body.size(), int(c.size) - 20);
        if (c.body) {
            EXPECT_EQ(body.toHex(), QByteArray(c.body)) << "exact body";
        }

        int readResult = 0;
        Message read = ReadBody(c.code, body, &readResult);
        ASSERT_TRUE(read);
        EXPECT_EQ(readResult, int(c.size)) << "the reader stops after the last field";
        ExpectSameMessage(fields, *source, *read);

        // Bytes left between the last field and the end marker are accepted.
        Message padded = ReadBody(c.code, body + QByteArray(3, '\x5A'), &readResult);
        EXPECT_EQ(readResult, int(c.size));
        ExpectSameMessage(fields, *source, *padded);

        Message clone(S_TMessage::Clone(source.get()));
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->m_cipherSelector, source->m_cipherSelector);
        EXPECT_EQ(clone->m_senderId, source->m_senderId);
        ExpectSameMessage(fields, *source, *clone);
        const QByteArray frame = S_TMessage::ToByte(source.get());
        ASSERT_EQ(frame.size(), int(c.size) + 2);
        EXPECT_EQ(S_TMessage::ToByte(clone.get()), frame);

        int result = -1;
        Message fromFrame = ReadOneFrame(frame, nullptr, &result);
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(fromFrame);
        EXPECT_EQ(fromFrame->m_senderId, source->m_senderId);
        EXPECT_EQ(fromFrame->m_receivedLength, c.size + 2);
        ExpectSameMessage(fields, *source, *fromFrame);

        // Keyed: the connection's context is given before the first size is taken.
        Message keyedSource(c.make());
        keyedSource->m_cipherSelector = source->m_cipherSelector;
        keyedSource->m_cipher = KeyedCipher();
        const QByteArray keyed = S_TMessage::ToByte(keyedSource.get());
        if (S_TMessage::IsAesExempt(c.code)) {
            EXPECT_EQ(keyed.size(), int(keyedSource->GetSize()) + 2) << "exempt types keep the plain layout";
        } else {
            EXPECT_EQ(keyed.size(), 12 + ((int(c.size) - 10) / 16 + 1) * 16);
        }
        Message keyedClone(S_TMessage::Clone(keyedSource.get()));
        keyedClone->m_cipher = KeyedCipher();
        EXPECT_EQ(S_TMessage::ToByte(keyedClone.get()), keyed);
        Message fromKeyed = ReadOneFrame(keyed, KeyedCipher(), &result);
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(fromKeyed);
        ExpectSameMessage(fields, *keyedSource, *fromKeyed);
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

// True when one of the lines is exactly this error.
inline bool HasError(const QStringList& lines, const QString& text)
{
    const QString tail = QStringLiteral(" <ERROR> ") + text + QStringLiteral("\r\n");
    for (const QString& line : lines)
        if (line.endsWith(tail)) return true;
    return false;
}

}  // namespace BodyTesting
