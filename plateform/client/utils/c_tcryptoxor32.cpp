#include "c_tcryptoxor32.h"

#include "tdeployment.h"
#include "tlog.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using Byte = std::uint8_t;

// Each base pass is one loop over the buffer, in place, without allocation: it runs on
// every frame sent and received. The key and position terms of a variant repeat with a
// period that is a multiple of 8 bytes, so the bulk works on 64-bit words: scrambling is
// a prefix XOR of (input ^ key ^ term), done within a word by three shifts; unscrambling
// needs only the previous input byte. The byte loop handles the tail.
struct KeyBytes
{
    explicit KeyBytes(quint64 key)
    {
        for (int i = 0; i < 8; ++i) k[i] = Byte(key >> (8 * i));
    }
    Byte k[8];
};

constexpr std::size_t KeyIndex(int variant, std::size_t i)
{
    using namespace TDeployment;
    switch (variant) {
    case 0: return (kScramblerP0 + 3 * i) & 7;
    case 1: return i & 7;
    case 2: return (kScramblerP2 + i) & 7;
    default: return (kScramblerP3 + 2 * i) & 7;
    }
}

constexpr Byte Term(int variant, std::size_t i)
{
    using namespace TDeployment;
    switch (variant) {
    case 0: return Byte(i + kScramblerC0);
    case 1: return Byte(4 * i);
    case 2: return Byte(i + kScramblerC2);
    default: return Byte(i % 7 + kScramblerC3);
    }
}

// Words of position terms, one per 8-byte chunk, over each variant's period.
constexpr std::size_t kTermPeriodWords[4] = {32, 8, 32, 7};

struct TermWords
{
    quint64 w[4][32];
    constexpr TermWords() : w()
    {
        for (int v = 0; v < 4; ++v)
            for (std::size_t c = 0; c < kTermPeriodWords[v]; ++c) {
                quint64 word = 0;
                for (std::size_t b = 0; b < 8; ++b) word |= quint64(Term(v, 8 * c + b)) << (8 * b);
                w[v][c] = word;
            }
    }
};
constexpr TermWords kTerms;

inline quint64 KeyWord(int variant, const Byte* k)
{
    quint64 word = 0;
    for (std::size_t b = 0; b < 8; ++b) word |= quint64(k[KeyIndex(variant, b)]) << (8 * b);
    return word;
}

inline quint64 Load(const Byte* p)
{
    quint64 v;
    std::memcpy(&v, p, 8);
    return qFromLittleEndian(v);
}

inline void Store(Byte* p, quint64 v)
{
    v = qToLittleEndian(v);
    std::memcpy(p, &v, 8);
}

constexpr quint64 kEveryByte = 0x0101010101010101ULL;

// f = f ^ K[j(i)] ^ T(i) ^ in[i]; out[i] = f
void ScramblePass(int v, Byte* b, std::size_t n, const Byte* k)
{
    const quint64 key = KeyWord(v, k);
    const quint64* terms = kTerms.w[v];
    const std::size_t period = kTermPeriodWords[v];
    const std::size_t words = n / 8;
    quint64 f = TDeployment::kScramblerStart[v];
    for (std::size_t c = 0, t = 0; c < words; ++c) {
        quint64 x = Load(b + 8 * c) ^ key ^ terms[t];
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        x ^= f * kEveryByte;
        Store(b + 8 * c, x);
        f = x >> 56;
        if (++t == period) t = 0;
    }
    Byte fb = Byte(f);
    for (std::size_t i = 8 * words; i < n; ++i) {
        fb = Byte(fb ^ k[KeyIndex(v, i)] ^ Term(v, i) ^ b[i]);
        b[i] = fb;
    }
}

// out[i] = K[j(i)] ^ T(i) ^ e ^ in[i]; e = in[i]. Each output byte depends only on the
// bytes up to it, so unscrambling a prefix gives the prefix of the whole result.
void UnscramblePass(int v, Byte* b, std::size_t n, const Byte* k)
{
    const quint64 key = KeyWord(v, k);
    const quint64* terms = kTerms.w[v];
    const std::size_t period = kTermPeriodWords[v];
    const std::size_t words = n / 8;
    quint64 e = TDeployment::kScramblerStart[v];
    for (std::size_t c = 0, t = 0; c < words; ++c) {
        const quint64 in = Load(b + 8 * c);
        Store(b + 8 * c, key ^ terms[t] ^ in ^ ((in << 8) | e));
        e = in >> 56;
        if (++t == period) t = 0;
    }
    Byte eb = Byte(e);
    for (std::size_t i = 8 * words; i < n; ++i) {
        const Byte c = b[i];
        b[i] = Byte(k[KeyIndex(v, i)] ^ Term(v, i) ^ eb ^ c);
        eb = c;
    }
}

template <bool Scramble>
void BasePass(int variant, Byte* b, std::size_t n, const Byte* k)
{
    if constexpr (Scramble)
        ScramblePass(variant, b, n, k);
    else
        UnscramblePass(variant, b, n, k);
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
