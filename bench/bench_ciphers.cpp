// Scrambler and AES per frame size. Each figure comes with a reference measured in the
// same run: memcpy of the same bytes for the scrambler (counter "x_memcpy" = scrambler
// time / memcpy time), and, for C_TAESCipher's key schedule built per call, an AES
// context whose schedule is built once (counter "x_once" = per-call time / built-once time).
#include "benchsupport.h"
#include "c_taescipher.h"
#include "c_tcryptoxor32.h"
#include "tdeployment.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <cstring>
#include <vector>

namespace {

const QString kSessionKey = QStringLiteral("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 31 + 7);
    return bytes;
}

// Runs `work` and then `reference` the same number of times per iteration; the
// benchmark's (manual) time is that of one `work`, the ratio lands in a counter and the
// reference's own time per call in "ref_ns". Small frames are batched so that reading
// the clock does not dominate.
template <typename Work, typename Reference>
void Compare(benchmark::State& state, const char* counter, int bytes, Work work, Reference reference)
{
    const int reps = bytes >= 4096 ? 1 : 4096 / bytes;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { for (int r = 0; r < reps; ++r) work(); },
            [&] { for (int r = 0; r < reps; ++r) reference(); }, reps);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    if (times.m_reference.count() > 0) {
        times.SetRatio(state, counter);
        state.counters["ref_ns"] = times.ReferencePerOperation<std::nano>(state, reps);
    }
}

void BM_Scramble(benchmark::State& state)
{
    const int variant = int(state.range(0));
    const int size = int(state.range(1));
    QByteArray buffer = Payload(size);
    QByteArray copy(size, '\0');
    C_TCryptoXOR32 x(C_TCryptoXOR32::KeyFromSelector(0x5A3C));
    Compare(state, "x_memcpy", size,
            [&] {
                x.Encrypt(buffer.data(), size, variant);
                benchmark::DoNotOptimize(buffer.data());
                benchmark::ClobberMemory();
            },
            [&] {
                std::memcpy(copy.data(), buffer.constData(), size_t(size));
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
}

void BM_Unscramble(benchmark::State& state)
{
    const int variant = int(state.range(0));
    const int size = int(state.range(1));
    QByteArray buffer = Payload(size);
    QByteArray copy(size, '\0');
    C_TCryptoXOR32 x(C_TCryptoXOR32::KeyFromSelector(0x5A3C));
    Compare(state, "x_memcpy", size,
            [&] {
                x.Decrypt(buffer.data(), size, variant);
                benchmark::DoNotOptimize(buffer.data());
                benchmark::ClobberMemory();
            },
            [&] {
                std::memcpy(copy.data(), buffer.constData(), size_t(size));
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
}

// Reference: one encryption context with its key schedule made up front; only the IV is
// reset per frame. Output allocated per call, as C_TAESCipher does.
struct OnceAes
{
    OnceAes()
    {
        const QByteArray key = QByteArray::fromHex(kSessionKey.toLatin1());
        enc.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.constData()), size_t(key.size()),
                         TDeployment::kAesIv, sizeof(TDeployment::kAesIv));
        dec.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.constData()), size_t(key.size()),
                         TDeployment::kAesIv, sizeof(TDeployment::kAesIv));
    }
    QByteArray Encrypt(const QByteArray& in)
    {
        enc.Resynchronize(TDeployment::kAesIv);
        QByteArray out((in.size() / 16 + 1) * 16, '\0');
        auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(out.data()), size_t(out.size()));
        CryptoPP::StreamTransformationFilter filter(enc, sink);
        filter.Put(reinterpret_cast<const CryptoPP::byte*>(in.constData()), size_t(in.size()));
        filter.MessageEnd();
        return out;
    }
    QByteArray Decrypt(const QByteArray& in)
    {
        dec.Resynchronize(TDeployment::kAesIv);
        QByteArray out(in.size(), '\0');
        auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(out.data()), size_t(out.size()));
        CryptoPP::StreamTransformationFilter filter(dec, sink);
        filter.Put(reinterpret_cast<const CryptoPP::byte*>(in.constData()), size_t(in.size()));
        filter.MessageEnd();
        out.resize(int(sink->TotalPutLength()));
        return out;
    }
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption enc;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption dec;
};

void BM_AesEncrypt(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QByteArray plain = Payload(size);
    C_TAESCipher aes;
    aes.SetKey(kSessionKey);
    auto work = [&] {
        QByteArray out;
        aes.Encrypt(plain.constData(), size, out);
        benchmark::DoNotOptimize(out.data());
    };
    OnceAes once;
    Compare(state, "x_once", size, work, [&] {
        QByteArray out = once.Encrypt(plain);
        benchmark::DoNotOptimize(out.data());
    });
}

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
    auto work = [&] {
        QByteArray out;
        char* buffer = nullptr;
        int length = 0;
        C_TAESCipher::TakeBuffer(out, buffer, length, aes.Decrypt(cipher, buffer, length));
        benchmark::DoNotOptimize(out.data());
    };
    OnceAes once;
    Compare(state, "x_once", size, work, [&] {
        QByteArray out = once.Decrypt(cipher);
        benchmark::DoNotOptimize(out.data());
    });
}

}  // namespace

// variant 1 (one base pass), variant 14 (the four-pass composite); 20 B, 1400 B, 64 KiB
BENCHMARK(BM_Scramble)->ArgNames({"variant", "bytes"})->ArgsProduct({{1, 14}, {20, 1400, 65536}})->UseManualTime();
BENCHMARK(BM_Unscramble)->ArgNames({"variant", "bytes"})->ArgsProduct({{1, 14}, {20, 1400, 65536}})->UseManualTime();
BENCHMARK(BM_AesEncrypt)->ArgName("bytes")->Arg(100)->Arg(1400)->Arg(65536)->UseManualTime();
BENCHMARK(BM_AesDecrypt)->ArgName("bytes")->Arg(100)->Arg(1400)->Arg(65536)->UseManualTime();

BENCHMARK_MAIN();
