#pragma once
// Helpers shared by the frame tests: frames taken apart and put back together with the
// scrambler, so that a test can look at or damage the bytes under the scrambling.
#include "c_tcryptoxor32.h"
#include "s_tmessage.h"
#include "tdeployment.h"
#include "testsupport.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <memory>
#include <vector>

namespace FrameTesting {

// The frame after unscrambling bytes 6 to the end.
inline QByteArray Plain(QByteArray frame)
{
    if (frame.size() >= 6) {
        const quint16 selector = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(frame.constData() + 4));
        const quint64 key = C_TCryptoXOR32::KeyFromSelector(selector);
        C_TCryptoXOR32 x(key);
        x.Decrypt(frame.data() + 6, frame.size() - 6, int(key & 0xF));
    }
    return frame;
}

// Scrambles bytes 6 to the end again, with the selector at bytes 4-5.
inline QByteArray Scrambled(QByteArray plain)
{
    if (plain.size() >= 6) {
        const quint16 selector = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(plain.constData() + 4));
        const quint64 key = C_TCryptoXOR32::KeyFromSelector(selector);
        C_TCryptoXOR32 x(key);
        x.Encrypt(plain.data() + 6, plain.size() - 6, int(key & 0xF));
    }
    return plain;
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

// Every code the factory knows, in ascending order.
inline std::vector<quint16> RegisteredCodes()
{
    std::vector<quint16> codes;
    for (int code = 0; code <= 0xFFFF; ++code) {
        std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(quint16(code)));
        if (m) codes.push_back(quint16(code));
    }
    return codes;
}

struct ReadOutcome
{
    int result = -1;
    std::unique_ptr<S_TMessage> message;
};

inline ReadOutcome Read(QByteArray& buffer, C_TAESCipher* cipher = nullptr)
{
    ReadOutcome outcome;
    S_TMessage* out = nullptr;
    outcome.result = S_TMessage::ReadFromByte(buffer, out, cipher);
    outcome.message.reset(out);
    return outcome;
}

}  // namespace FrameTesting
