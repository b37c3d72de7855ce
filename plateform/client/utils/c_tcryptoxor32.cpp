#include "c_tcryptoxor32.h"

#include "tdeployment.h"
#include "tlog.h"

#include <cstddef>
#include <cstdint>

namespace {

using Byte = std::uint8_t;

// Each base pass is one loop over the buffer, in place, without allocation: it runs on
// every frame sent and received.
struct KeyBytes
{
    explicit KeyBytes(quint64 key)
    {
        for (int i = 0; i < 8; ++i) k[i] = Byte(key >> (8 * i));
    }
    Byte k[8];
};

// f = f ^ K[j(i)] ^ T(i) ^ in[i]; out[i] = f
template <typename KeyIndex, typename Term>
inline void ScramblePass(Byte* b, std::size_t n, Byte start, const Byte* k, KeyIndex j, Term t)
{
    Byte f = start;
    for (std::size_t i = 0; i < n; ++i) {
        f = Byte(f ^ k[j(i)] ^ t(i) ^ b[i]);
        b[i] = f;
    }
}

// out[i] = K[j(i)] ^ T(i) ^ e ^ in[i]; e = in[i]. Each output byte depends only on the
// bytes up to it, so unscrambling a prefix gives the prefix of the whole result.
template <typename KeyIndex, typename Term>
inline void UnscramblePass(Byte* b, std::size_t n, Byte start, const Byte* k, KeyIndex j, Term t)
{
    Byte e = start;
    for (std::size_t i = 0; i < n; ++i) {
        const Byte c = b[i];
        b[i] = Byte(k[j(i)] ^ t(i) ^ e ^ c);
        e = c;
    }
}

template <bool Scramble, typename KeyIndex, typename Term>
inline void Pass(Byte* b, std::size_t n, Byte start, const Byte* k, KeyIndex j, Term t)
{
    if constexpr (Scramble)
        ScramblePass(b, n, start, k, j, t);
    else
        UnscramblePass(b, n, start, k, j, t);
}

template <bool Scramble>
void BasePass(int variant, Byte* b, std::size_t n, const Byte* k)
{
    using namespace TDeployment;
    switch (variant) {
    case 0:
        Pass<Scramble>(b, n, kScramblerStart[0], k,
                       [](std::size_t i) { return (kScramblerP0 + 3 * i) & 7; },
                       [](std::size_t i) { return Byte(i + kScramblerC0); });
        break;
    case 1:
        Pass<Scramble>(b, n, kScramblerStart[1], k,
                       [](std::size_t i) { return i & 7; },
                       [](std::size_t i) { return Byte(4 * i); });
        break;
    case 2:
        Pass<Scramble>(b, n, kScramblerStart[2], k,
                       [](std::size_t i) { return (kScramblerP2 + i) & 7; },
                       [](std::size_t i) { return Byte(i + kScramblerC2); });
        break;
    case 3:
        Pass<Scramble>(b, n, kScramblerStart[3], k,
                       [](std::size_t i) { return (kScramblerP3 + 2 * i) & 7; },
                       [](std::size_t i) { return Byte(i % 7 + kScramblerC3); });
        break;
    default:
        break;
    }
}

// Base passes of each variant in scrambling order; unscrambling runs their inverses
// in reverse order. -1 ends a list.
constexpr signed char kPasses[15][5] = {
    {0, -1},        {1, -1},       {2, -1},       {3, -1},
    {1, 2, -1},     {1, 3, -1},    {2, 3, -1},    {1, 2, 3, -1},
    {1, 0, -1},     {2, 0, -1},    {3, 0, -1},    {1, 2, 0, -1},
    {1, 3, 0, -1},  {2, 3, 0, -1}, {0, 1, 2, 3, -1},
};

bool Run(bool scramble, quint64 key, char* buffer, int length, int variantArg)
{
    const int variant = variantArg & 0xFF;
    if (variant > 14) {
        TLOG_ERROR((scramble ? QStringLiteral("C_TCryptoXOR32::Encrypt() unknow version ")
                             : QStringLiteral("C_TCryptoXOR32::Decrypt() unknow version ")) +
                   QString::number(variant));
        return false;
    }
    if (length < 0 || (length > 0 && buffer == nullptr)) {
        TLOG_ERROR((scramble ? QStringLiteral("C_TCryptoXOR32::Encrypt() bad buffer, length ")
                             : QStringLiteral("C_TCryptoXOR32::Decrypt() bad buffer, length ")) +
                   QString::number(length));
        return false;
    }
    if (length == 0) return true;

    const KeyBytes k(key);
    Byte* b = reinterpret_cast<Byte*>(buffer);
    const std::size_t n = std::size_t(length);
    const signed char* passes = kPasses[variant];
    int count = 0;
    while (count < 5 && passes[count] >= 0) ++count;
    if (scramble) {
        for (int p = 0; p < count; ++p) BasePass<true>(passes[p], b, n, k.k);
    } else {
        for (int p = count - 1; p >= 0; --p) BasePass<false>(passes[p], b, n, k.k);
    }
    return true;
}

}  // namespace

bool C_TCryptoXOR32::EncryptWithKey(char* buffer, int length)
{
    if (m_key == 0) return false;
    m_variant = quint8(m_key & 0xF);
    return Encrypt(buffer, length, m_variant);
}

bool C_TCryptoXOR32::DecryptWithKey(char* buffer, int length)
{
    if (m_key == 0) return false;
    return Decrypt(buffer, length, int(m_key & 0xF));
}

bool C_TCryptoXOR32::Encrypt(char* buffer, int length, int variant)
{
    return Run(true, m_key, buffer, length, variant);
}

bool C_TCryptoXOR32::Decrypt(char* buffer, int length, int variant)
{
    return Run(false, m_key, buffer, length, variant);
}

quint64 C_TCryptoXOR32::KeyFromSelector(quint16 selector)
{
    quint64 key = quint64(selector) * 0x0001000100010001ULL;
    key &= ~quint64(0xF);
    key ^= TDeployment::kMixingConstant;
    key += quint64((selector & 0xF) % 15);
    return key;
}
