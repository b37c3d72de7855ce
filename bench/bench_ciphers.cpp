// Scrambler and AES per frame size. Each figure comes with references measured in the same
// rounds, as work time / reference time:
// - scrambler: "x_memcpy" against memcpy of the same bytes, "x_chained" against the byte-wise
//   chained loop of the definition, specialised per base variant and kept opaque to the
//   optimiser (one byte after the other, as the definition reads);
// - AES: "x_processdata" against Crypto++'s CBC ProcessData with its key schedule built once,
//   on a buffer of the caller's, over the same (padded) bytes.
// A round is a batch of calls (small sizes are batched so that reading the clock does not
// dominate); the benchmark's time is the batch's, "ns_call" one call's, "allocs" the heap
// allocations of one call.
#include "benchallocations.h"
#include "benchsupport.h"
#include "c_taescipher.h"
#include "c_tcryptoxor32.h"
#include "tdeployment.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <cstdint>
#include <cstring>

namespace {

using Clock = BenchSupport::Clock;
using Byte = std::uint8_t;

const QString kSessionKey = QStringLiteral("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 31 + 7);
    return bytes;
}

int BatchFor(int bytes)
{
    return bytes >= 4096 ? 1 : 4096 / bytes;
}

// ---- the scrambler's definition, byte by byte

template <int V>
constexpr unsigned KeyIndex(unsigned i)
{
    using namespace TDeployment;
    if constexpr (V == 0) return (kScramblerP0 + 3 * i) & 7;
    else if constexpr (V == 1) return i & 7;
    else if constexpr (V == 2) return (kScramblerP2 + i) & 7;
    else return (kScramblerP3 + 2 * i) & 7;
}

template <int V>
constexpr Byte Term(unsigned i)
{
    using namespace TDeployment;
    if constexpr (V == 0) return Byte(i + kScramblerC0);
    else if constexpr (V == 1) return Byte(4 * i);
    else if constexpr (V == 2) return Byte(i + kScramblerC2);
    else return Byte(i % 7 + kScramblerC3);
}

// The empty asm keeps the running byte a value the compiler cannot see through, so the loop
// stays the chained loop it reads as instead of being vectorised.
template <int V, bool Scramble>
__attribute__((noinline)) void ChainedPass(Byte* b, unsigned n, const Byte* k)
{
    Byte f = TDeployment::kScramblerStart[V];
    for (unsigned i = 0; i < n; ++i) {
        const Byte mask = Byte(k[KeyIndex<V>(i)] ^ Term<V>(i));
        if constexpr (Scramble) {
            f = Byte(f ^ mask ^ b[i]);
            b[i] = f;
        } else {
            const Byte c = b[i];
            b[i] = Byte(mask ^ f ^ c);
            f = c;
        }
        asm volatile("" : "+r"(f));
    }
}

template <bool Scramble>
void ChainedPassOf(int v, Byte* b, unsigned n, const Byte* k)
{
    switch (v) {
    case 0: ChainedPass<0, Scramble>(b, n, k); break;
    case 1: ChainedPass<1, Scramble>(b, n, k); break;
    case 2: ChainedPass<2, Scramble>(b, n, k); break;
    default: ChainedPass<3, Scramble>(b, n, k); break;
    }
}

// The benchmarked variants' passes in scrambling order; no allocation, which would be part
// of the reference's time.
struct S_TPasses
{
    int passes[4];
    int count;
};
S_TPasses PassesOf(int variant)
{
    return variant == 14 ? S_TPasses{{0, 1, 2, 3}, 4} : S_TPasses{{variant, 0, 0, 0}, 1};
}

void Chained(bool scramble, int variant, Byte* b, unsigned n, const Byte* k)
{
    const S_TPasses passes = PassesOf(variant);
    if (scramble)
        for (int i = 0; i < passes.count; ++i) ChainedPassOf<true>(passes.passes[i], b, n, k);
    else
        for (int i = passes.count - 1; i >= 0; --i) ChainedPassOf<false>(passes.passes[i], b, n, k);
}

// Work and references, each a batch per round; the iteration time is the work batch's.
struct S_TTimes3
{
    Clock::duration work{}, memcpyTime{}, chained{};
};

void BenchScrambler(benchmark::State& state, bool scramble)
{
    const int variant = int(state.range(0));
    const int size = int(state.range(1));
    const int batch = BatchFor(size);
    QByteArray buffer = Payload(size);
    QByteArray copy(size, '\0');
    QByteArray chained = Payload(size);
    const quint64 key = C_TCryptoXOR32::KeyFromSelector(0x5A3C);
    Byte keyBytes[8];
    for (int i = 0; i < 8; ++i) keyBytes[i] = Byte(key >> (8 * i));
    C_TCryptoXOR32 x(key);
    // Same bytes as the definition, or the figures compare different work.
    {
        QByteArray a = Payload(size), b = Payload(size);
        scramble ? x.Encrypt(a.data(), size, variant) : x.Decrypt(a.data(), size, variant);
        Chained(scramble, variant, reinterpret_cast<Byte*>(b.data()), unsigned(size), keyBytes);
        if (a != b) {
            state.SkipWithError("the scrambler and its definition disagree");
            return;
        }
    }
    // The buffers' addresses are taken once: QByteArray::data() checks for sharing on every
    // call, which is neither the work's cost nor the references'.
    char* const work = buffer.data();
    char* const copied = copy.data();
    Byte* const definition = reinterpret_cast<Byte*>(chained.data());
    S_TTimes3 t;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < batch; ++r) {
            scramble ? x.Encrypt(work, size, variant) : x.Decrypt(work, size, variant);
            benchmark::DoNotOptimize(work);
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int r = 0; r < batch; ++r) {
            std::memcpy(copied, work, size_t(size));
            benchmark::DoNotOptimize(copied);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        for (int r = 0; r < batch; ++r) {
            Chained(scramble, variant, definition, unsigned(size), keyBytes);
            benchmark::ClobberMemory();
        }
        const auto t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        t.work += t1 - t0;
        t.memcpyTime += t2 - t1;
        t.chained += t3 - t2;
    }
    const double calls = double(state.iterations()) * batch;
    state.SetBytesProcessed(int64_t(calls) * size);
    state.counters["ns_call"] = std::chrono::duration<double, std::nano>(t.work).count() / calls;
    state.counters["x_memcpy"] = double(t.work.count()) / double(t.memcpyTime.count());
    state.counters["x_chained"] = double(t.work.count()) / double(t.chained.count());
    state.counters["allocs"] = double(BenchAllocations::Count(
        [&] { scramble ? x.Encrypt(buffer.data(), size, variant) : x.Decrypt(buffer.data(), size, variant); }));
}

void BM_Scramble(benchmark::State& state)
{
    BenchScrambler(state, true);
}

void BM_Unscramble(benchmark::State& state)
{
    BenchScrambler(state, false);
}

// ---- AES

// The reference: Crypto++'s CBC mode, its schedule built once; per frame only the IV is
// reset, and the bytes go from one buffer of the caller's to another.
struct S_TProcessData
{
    S_TProcessData()
    {
        const QByteArray key = QByteArray::fromHex(kSessionKey.toLatin1());
        enc.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.constData()), size_t(key.size()),
                         TDeployment::kAesIv, sizeof(TDeployment::kAesIv));
        dec.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.constData()), size_t(key.size()),
                         TDeployment::kAesIv, sizeof(TDeployment::kAesIv));
    }
    void Encrypt(const QByteArray& padded, QByteArray& out)
    {
        enc.Resynchronize(TDeployment::kAesIv);
        enc.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()), reinterpret_cast<const CryptoPP::byte*>(padded.constData()),
                        size_t(padded.size()));
    }
    void Decrypt(const QByteArray& cipher, QByteArray& out)
    {
        dec.Resynchronize(TDeployment::kAesIv);
        dec.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()), reinterpret_cast<const CryptoPP::byte*>(cipher.constData()),
                        size_t(cipher.size()));
    }
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption enc;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption dec;
};

template <typename Work, typename Reference>
void CompareAes(benchmark::State& state, int size, Work work, Reference reference)
{
    const int batch = BatchFor(size);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { for (int r = 0; r < batch; ++r) work(); },
            [&] { for (int r = 0; r < batch; ++r) reference(); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * batch * size);
    times.SetRatio(state, "x_processdata");
    state.counters["ns_call"] = times.WorkPerOperation<std::nano>(state, batch);
    state.counters["ns_processdata"] = times.ReferencePerOperation<std::nano>(state, batch);
    state.counters["allocs"] = double(BenchAllocations::Count(work));
}

// Encrypt into the caller's array, as a sender reusing one does (it grows once).
void BM_AesEncrypt(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QByteArray plain = Payload(size);
    C_TAESCipher aes;
    aes.SetKey(kSessionKey);
    QByteArray out;
    QByteArray padded = plain;
    padded.append(QByteArray(16 - size % 16, char(16 - size % 16)));
    QByteArray referenceOut(padded.size(), '\0');
    S_TProcessData reference;
    aes.Encrypt(plain.constData(), size, out);
    CompareAes(
        state, size,
        [&] {
            aes.Encrypt(plain.constData(), size, out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            reference.Encrypt(padded, referenceOut);
            benchmark::DoNotOptimize(referenceOut.data());
        });
}

// Decrypt into a buffer of the caller's, as the frame reader does.
void BM_AesDecrypt(benchmark::State& state)
{
    const int size = int(state.range(0));
    C_TAESCipher aes;
    aes.SetKey(kSessionKey);
    QByteArray cipher;
    if (!aes.Encrypt(Payload(size).constData(), size, cipher)) {
        state.SkipWithError("encryption failed");
        return;
    }
    QByteArray out(cipher.size(), '\0');
    QByteArray referenceOut(cipher.size(), '\0');
    S_TProcessData reference;
    CompareAes(
        state, size,
        [&] {
            int length = 0;
            aes.DecryptTo(cipher.constData(), cipher.size(), out.data(), length);
            benchmark::DoNotOptimize(length);
        },
        [&] {
            reference.Decrypt(cipher, referenceOut);
            benchmark::DoNotOptimize(referenceOut.data());
        });
}

}  // namespace

// variant 1 (one base pass), variant 14 (the four-pass composite); 20 B, 1400 B, 64 KiB.
// A quarter second of work per case keeps the ratios steady (they sum over thousands of rounds).
BENCHMARK(BM_Scramble)->ArgNames({"variant", "bytes"})->ArgsProduct({{1, 14}, {20, 1400, 65536}})->UseManualTime()->MinTime(BenchSupport::SmokeOr(0.25, 1e-6));
BENCHMARK(BM_Unscramble)->ArgNames({"variant", "bytes"})->ArgsProduct({{1, 14}, {20, 1400, 65536}})->UseManualTime()->MinTime(BenchSupport::SmokeOr(0.25, 1e-6));
BENCHMARK(BM_AesEncrypt)->ArgName("bytes")->Arg(100)->Arg(1400)->Arg(65536)->UseManualTime()->MinTime(BenchSupport::SmokeOr(0.25, 1e-6));
BENCHMARK(BM_AesDecrypt)->ArgName("bytes")->Arg(100)->Arg(1400)->Arg(65536)->UseManualTime()->MinTime(BenchSupport::SmokeOr(0.25, 1e-6));

BENCHMARK_MAIN();
