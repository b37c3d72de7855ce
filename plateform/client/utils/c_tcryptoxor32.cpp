#include "c_tcryptoxor32.h"

#include "tdeployment.h"
#include "tlog.h"

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using Byte = std::uint8_t;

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

// The position terms of each base variant over a period that is a multiple of 64 bytes
// (256, 64, 256 and 7 x 64), so that a vector that starts at a multiple of its width never
// wraps inside; the key bytes repeat every 8 positions. Each row runs on past its period by
// the reach of a batch of vectors (three more of 64 bytes), so that a batch never wraps either.
constexpr std::size_t kTermPeriod[4] = {256, 64, 256, 448};
constexpr std::size_t kTermRow = 448 + 7 * 64;

struct alignas(64) S_TermTables
{
    Byte t[4][kTermRow];
    constexpr S_TermTables() : t()
    {
        for (int v = 0; v < 4; ++v)
            for (std::size_t i = 0; i < kTermRow; ++i) t[v][i] = Term(v, i);
    }
};
constexpr S_TermTables kTerms;
// Each base variant's first running byte, in this library's own data.
constexpr Byte kStart[4] = {TDeployment::kScramblerStart[0], TDeployment::kScramblerStart[1], TDeployment::kScramblerStart[2],
                            TDeployment::kScramblerStart[3]};

// Base passes of each variant in scrambling order, and their count; unscrambling runs
// their inverses in reverse order.
struct S_Plan
{
    int count;
    signed char scramble[4];
    signed char unscramble[4];
};

constexpr S_Plan MakePlan(std::initializer_list<int> passes)
{
    S_Plan plan{int(passes.size()), {}, {}};
    int i = 0;
    for (int pass : passes) {
        plan.scramble[i] = static_cast<signed char>(pass);
        plan.unscramble[plan.count - 1 - i] = static_cast<signed char>(pass);
        ++i;
    }
    return plan;
}

constexpr S_Plan kPlans[15] = {
    MakePlan({0}),       MakePlan({1}),       MakePlan({2}),       MakePlan({3}),       MakePlan({1, 2}),
    MakePlan({1, 3}),    MakePlan({2, 3}),    MakePlan({1, 2, 3}), MakePlan({1, 0}),    MakePlan({2, 0}),
    MakePlan({3, 0}),    MakePlan({1, 2, 0}), MakePlan({1, 3, 0}), MakePlan({2, 3, 0}), MakePlan({0, 1, 2, 3}),
};

namespace Sse2 {
#include "c_tcryptoxor32_sweep.inc"
}  // namespace Sse2

#pragma GCC push_options
#pragma GCC target("avx2")
// Clang leaves GCC's target pragma aside: its own form gives the block the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#define QELLAN_SWEEP_AVX2
namespace Avx2 {
#include "c_tcryptoxor32_sweep.inc"
}  // namespace Avx2
#undef QELLAN_SWEEP_AVX2
#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#endif
#define QELLAN_SWEEP_AVX2
#define QELLAN_SWEEP_AVX512
namespace Avx512 {
#include "c_tcryptoxor32_sweep.inc"
}  // namespace Avx512
#undef QELLAN_SWEEP_AVX512
#undef QELLAN_SWEEP_AVX2
#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,gfni")
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,gfni"))), apply_to = function)
#endif
#define QELLAN_SWEEP_AVX2
#define QELLAN_SWEEP_AVX512
#define QELLAN_SWEEP_GFNI
namespace Avx512Gfni {
#include "c_tcryptoxor32_sweep.inc"
}  // namespace Avx512Gfni
#undef QELLAN_SWEEP_GFNI
#undef QELLAN_SWEEP_AVX512
#undef QELLAN_SWEEP_AVX2
#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

// Chosen once, when the library loads.
const Sse2::T_Sweep (*SelectSweeps())[4]
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) {
        if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni")) return Avx512Gfni::kSweeps;
        return Avx512::kSweeps;
    }
    return __builtin_cpu_supports("avx2") ? Avx2::kSweeps : Sse2::kSweeps;
}
const Sse2::T_Sweep (*const g_sweeps)[4] = SelectSweeps();

}  // namespace

namespace {
// The key's bytes in base variant v's order: byte b of the word is K[j(b)].
template <int V>
constexpr quint64 KeyWord(quint64 key)
{
    if constexpr (V == 1) {
        return key;  // the key as it is
    } else if constexpr (V == 2) {
        return (key >> (8 * TDeployment::kScramblerP2)) | (key << ((64 - 8 * TDeployment::kScramblerP2) & 63));  // rotated
    } else {
        quint64 word = 0;
        for (std::size_t b = 0; b < 8; ++b) word |= ((key >> (8 * KeyIndex(V, b))) & 0xFF) << (8 * b);
        return word;
    }
}
}  // namespace

// Made for a scrambler's first frame of 32 bytes or more, all four at once: each index is a
// constant, so each word is a few shifts, where choosing the variants a frame runs costs a
// mispredicted branch or two.
void C_TCryptoXOR32::Schedule()
{
    m_keyWords[0] = KeyWord<0>(m_key);
    m_keyWords[1] = KeyWord<1>(m_key);
    m_keyWords[2] = KeyWord<2>(m_key);
    m_keyWords[3] = KeyWord<3>(m_key);
    m_scheduled = true;
}

namespace {
[[gnu::cold]] void LogBadVersion(bool scramble, int variant)
{
    TLOG_ERROR((scramble ? QStringLiteral("C_TCryptoXOR32::Encrypt() unknow version ")
                         : QStringLiteral("C_TCryptoXOR32::Decrypt() unknow version ")) +
               QString::number(variant));
}
[[gnu::cold]] void LogBadBuffer(bool scramble, int length)
{
    TLOG_ERROR((scramble ? QStringLiteral("C_TCryptoXOR32::Encrypt() bad buffer, length ")
                         : QStringLiteral("C_TCryptoXOR32::Decrypt() bad buffer, length ")) +
               QString::number(length));
}
}  // namespace

namespace {
// A frame under 32 bytes goes word by word, without the sweep: its fixed cost would be most
// of the frame's.
constexpr int kShort = int(2 * Sse2::V128::W);
// One function per variant and direction, with its passes and their term rows as constants:
// a frame takes one indirect call, where choosing among pass counts took a branch or two
// that frames of random variants mispredict. It makes the key words its passes take from the
// key itself: every frame has a scrambler of its own, and most frames are short.
template <int V, bool Scramble>
void ShortRun(Byte* b, std::size_t n, quint64 key)
{
    constexpr S_Plan plan = kPlans[V];
    constexpr auto uses = [](int base) {
        for (int p = 0; p < kPlans[V].count; ++p)
            if (kPlans[V].scramble[p] == base) return true;
        return false;
    };
    quint64 words[4] = {};
    if constexpr (uses(0)) words[0] = KeyWord<0>(key);
    if constexpr (uses(1)) words[1] = KeyWord<1>(key);
    if constexpr (uses(2)) words[2] = KeyWord<2>(key);
    if constexpr (uses(3)) words[3] = KeyWord<3>(key);
    if constexpr (plan.count == 1) Sse2::ShortPass<Scramble>(b, n, kTerms.t[V], words[V], kStart[V]);
    else Sse2::ShortPasses<plan.count, Scramble>(b, n, words, Scramble ? plan.scramble : plan.unscramble);
}
using T_ShortRun = void (*)(Byte*, std::size_t, quint64);
template <bool Scramble, int... V>
constexpr std::array<T_ShortRun, 15> ShortRuns(std::integer_sequence<int, V...>)
{
    return {&ShortRun<V, Scramble>...};
}
constexpr std::array<T_ShortRun, 15> kShortRuns[2] = {ShortRuns<false>(std::make_integer_sequence<int, 15>()),
                                                      ShortRuns<true>(std::make_integer_sequence<int, 15>())};
}  // namespace

// A short frame of a valid variant is scrambled inline in Encrypt and Decrypt; this takes
// everything else, checks and error lines included, so that their fast path saves no
// registers.
template <bool Scramble>
[[gnu::noinline]] bool C_TCryptoXOR32::Checked(char* buffer, int length, int variant)
{
    if (variant > 14) [[unlikely]] {
        LogBadVersion(Scramble, variant);
        return false;
    }
    if (length < 0 || (length > 0 && buffer == nullptr)) [[unlikely]] {
        LogBadBuffer(Scramble, length);
        return false;
    }
    if (length == 0) return true;
    if (!m_scheduled) Schedule();
    const S_Plan& plan = kPlans[variant];  // a valid short frame took the inline path
    g_sweeps[Scramble][plan.count - 1](reinterpret_cast<Byte*>(buffer), std::size_t(length), m_keyWords,
                                       Scramble ? plan.scramble : plan.unscramble);
    return true;
}

template <bool Scramble>
inline bool C_TCryptoXOR32::Run(char* buffer, int length, int variantArg)
{
    const int variant = variantArg & 0xFF;
    if (unsigned(length) - 1u < unsigned(kShort - 1) && buffer != nullptr && variant <= 14) [[likely]] {
        kShortRuns[Scramble][variant](reinterpret_cast<Byte*>(buffer), std::size_t(length), m_key);
        return true;
    }
    return Checked<Scramble>(buffer, length, variant);
}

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
    return Run<true>(buffer, length, variant);
}

bool C_TCryptoXOR32::Decrypt(char* buffer, int length, int variant)
{
    return Run<false>(buffer, length, variant);
}

bool TCryptoXOR32Sweeps::IsAvailable(T_InstructionSet set)
{
    switch (set) {
    case kSse2: return true;
    case kAvx2: return g_sweeps != Sse2::kSweeps;
    case kAvx512: return g_sweeps == Avx512::kSweeps || g_sweeps == Avx512Gfni::kSweeps;
    case kAvx512Gfni: return g_sweeps == Avx512Gfni::kSweeps;
    }
    return false;
}

bool TCryptoXOR32Sweeps::Run(T_InstructionSet set, bool scramble, char* buffer, int length, quint64 key, int variant)
{
    if (!IsAvailable(set) || variant < 0 || variant > 14 || length < 0 || (length > 0 && !buffer)) return false;
    if (length == 0) return true;
    C_TCryptoXOR32 keyed(key);
    const S_Plan& plan = kPlans[variant];
    keyed.Schedule();
    const Sse2::T_Sweep(*sweeps)[4] = set == kAvx512Gfni ? Avx512Gfni::kSweeps
                                      : set == kAvx512   ? Avx512::kSweeps
                                      : set == kAvx2     ? Avx2::kSweeps
                                                         : Sse2::kSweeps;
    sweeps[scramble][plan.count - 1](reinterpret_cast<Byte*>(buffer), std::size_t(length), keyed.m_keyWords,
                                     scramble ? plan.scramble : plan.unscramble);
    return true;
}
