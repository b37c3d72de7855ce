/*
 * Wraps a configuration text in a doubly scrambled envelope and unwraps it again. Crypt lays out
 * header, interleaved text and a zero byte, then runs the inner pass and the outer pass. Decrypt
 * must undo them in the opposite order, because the inner key is readable only once the outer pass
 * is off.
 */
#include "c_tcrypto.h"

#include "c_tcryptoxor32.h"
#include "tdeployment.h"
#include "tlog.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <limits>

namespace {
constexpr int kOuterVariant = 1;
// Version 1 files always used this variant for the inner pass.
constexpr int kVersion1InnerVariant = 1;

// Repeats the mask in both halves, so 0x11223344 gives 0x1122334411223344 and all 64 key bits are
// covered; XOR with the same word restores the key.
quint64 MaskWord(quint32 mask)
{
    return (quint64(mask) << 32) | mask;
}
}  // namespace

QByteArray C_TCrypto::Crypt(const QByteArray& data)
{
    // Keeps 2n + 13 within an int; a configuration text is never near that.
    if (data.size() > (std::numeric_limits<int>::max() - kHeaderSize - 1) / 2) return QByteArray();
    const int n = data.size();
    const int size = 2 * n + kHeaderSize + 1;
    QByteArray envelope(size, '\0');
    uchar* e = reinterpret_cast<uchar*>(envelope.data());
    QRandomGenerator* random = QRandomGenerator::global();

    // A fresh mask, inner key and filler per save, so equal texts never give equal files.
    const quint32 mask = random->generate();
    const quint64 innerKey = C_TCryptoXOR32::KeyFromSelector(quint16(random->bounded(65535)));
    qToLittleEndian<quint32>(mask, e);
    qToLittleEndian<quint64>(innerKey ^ MaskWord(mask), e + 4);
    for (int i = 0; i < n; ++i) {
        e[kHeaderSize + 2 * i] = uchar(data[i]);
        e[kHeaderSize + 2 * i + 1] = uchar(random->bounded(255));
    }
    // the trailing byte is already 0

    if (innerKey != 0) {
        C_TCryptoXOR32 inner(innerKey);
        // The header stays out of this pass because Decrypt needs the key from it first. The
        // variant is the key's low 4 bits, so it needs no field of its own.
        inner.Encrypt(envelope.data() + kHeaderSize, 2 * n + 1, int(innerKey & 0xF));
    }
    C_TCryptoXOR32 outer(TDeployment::kConfigurationKey);
    outer.Encrypt(envelope.data(), size, kOuterVariant);
    return envelope;
}

bool C_TCrypto::Decrypt(char* bytes, int length, QByteArray& text)
{
    // At exactly 13 bytes the body is empty and nothing is appended.
    if (bytes == nullptr || length < 1 + kHeaderSize) {
        TLOG_ERROR(QStringLiteral("C_TCrypto::Decrypt Error Buffer too small"));
        return false;
    }
    const int version = uchar(bytes[0]);
    if (version != 1 && version != 2) {
        TLOG_ERROR(QStringLiteral("C_TCrypto::Decrypt unknown crypto version"));
        return false;
    }
    char* envelope = bytes + 1;
    const int size = length - 1;
    C_TCryptoXOR32 outer(TDeployment::kConfigurationKey);
    outer.Decrypt(envelope, size, kOuterVariant);

    const uchar* e = reinterpret_cast<const uchar*>(envelope);
    const quint32 mask = qFromLittleEndian<quint32>(e);
    const quint64 innerKey = qFromLittleEndian<quint64>(e + 4) ^ MaskWord(mask);

    bool ok = false;
    C_TCryptoXOR32 inner(innerKey);
    if (version == 1)
        ok = inner.Decrypt(envelope + kHeaderSize, size - kHeaderSize, kVersion1InnerVariant);
    else if (innerKey != 0)
        ok = inner.Decrypt(envelope + kHeaderSize, size - kHeaderSize, int(innerKey & 0xF));

    text.reserve(text.size() + (size - kHeaderSize + 1) / 2);
    // Steps over the filler: for n = 3, size is 19, offsets 12, 14 and 16 hold text and 18 the
    // trailing byte. This runs even when ok is false, so callers must check the result before
    // using text.
    for (int i = kHeaderSize; i < size; i += 2) text.append(envelope[i]);
    return ok;
}
