// Keyed SOUND_BUFFER with a 160-byte payload: built and written (ToByte), and read back
// (ReadFromByte) with its clear payload fetched, against memcpy of the 230-byte frame in
// the same run (counter "x_memcpy") and against the payload's AES step alone, Crypto++'s CBC
// ProcessData with its schedule built once (counter "x_processdata"). "core_share_5950" is
// the share of one core that 5,950 receptions per second take (119 remote speakers × 50
// packets of 20 ms); "allocs" the heap allocations of one frame.
#include "benchallocations.h"
#include "benchsupport.h"
#include "c_taescipher.h"
#include "s_tsoundbuffer.h"
#include "tdeployment.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <chrono>
#include <cstring>

namespace {

constexpr double kReceptionsPerSecond = 119.0 * 50.0;
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
// The payload's padded size under AES.
constexpr int kCipherBytes = 176;

C_TAESCipher* Cipher()
{
    static C_TAESCipher* cipher = [] {
        auto* c = new C_TAESCipher();
        c->SetKey(QString::fromLatin1(kKey.toHex()));
        return c;
    }();
    return cipher;
}

const QByteArray& Samples()
{
    static const QByteArray samples(160, '\x5A');
    return samples;
}

QByteArray KeyedFrame()
{
    S_TSoundBuffer sound;
    sound.m_sessionId = 5;
    sound.m_counter = 9;
    sound.m_mediaHeader = QByteArray(16, '\x01');
    sound.m_cipher = Cipher();
    sound.SetSamples(Samples().constData(), quint16(Samples().size()));
    return S_TMessage::ToByte(&sound);
}

// The payload's AES step alone: one CBC context per direction, its schedule built once,
// only the IV reset per frame, on buffers of the caller's.
template <class Mode>
struct S_TProcessData
{
    S_TProcessData()
    {
        mode.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(kKey.constData()), size_t(kKey.size()),
                          TDeployment::kAesIv, sizeof(TDeployment::kAesIv));
    }
    void Run()
    {
        mode.Resynchronize(TDeployment::kAesIv);
        mode.ProcessData(out, in, sizeof in);
        benchmark::DoNotOptimize(out);
    }
    Mode mode;
    CryptoPP::byte in[kCipherBytes] = {};
    CryptoPP::byte out[kCipherBytes] = {};
};

template <class Mode, typename Work>
void CompareWithReferences(benchmark::State& state, int size, Work work)
{
    const QByteArray source(size, '\x33');
    QByteArray copy(size, '\0');
    S_TProcessData<Mode> aes;
    BenchSupport::Clock::duration workTime{}, copyTime{}, aesTime{};
    for (auto _ : state) {
        const auto t0 = BenchSupport::Clock::now();
        work();
        const auto t1 = BenchSupport::Clock::now();
        std::memcpy(copy.data(), source.constData(), size_t(size));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto t2 = BenchSupport::Clock::now();
        aes.Run();
        const auto t3 = BenchSupport::Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        workTime += t1 - t0;
        copyTime += t2 - t1;
        aesTime += t3 - t2;
    }
    if (state.iterations() == 0) return;
    state.counters["x_memcpy"] = double(workTime.count()) / double(copyTime.count());
    state.counters["x_processdata"] = double(workTime.count()) / double(aesTime.count());
    state.counters["core_share_5950"] =
        kReceptionsPerSecond * std::chrono::duration<double>(workTime).count() / double(state.iterations());
    state.counters["allocs"] = double(BenchAllocations::Count(work));
}

void BM_SoundBufferWriteKeyed(benchmark::State& state)
{
    CompareWithReferences<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption>(state, 230, [] {
        S_TSoundBuffer sound;
        sound.m_mediaHeader = QByteArray(16, '\x01');
        sound.m_cipher = Cipher();
        sound.SetSamples(Samples().constData(), quint16(Samples().size()));
        const QByteArray frame = S_TMessage::ToByte(&sound);
        benchmark::DoNotOptimize(frame.constData());
    });
}
BENCHMARK(BM_SoundBufferWriteKeyed)->UseManualTime();

void BM_SoundBufferReadKeyed(benchmark::State& state)
{
    const QByteArray frame = KeyedFrame();
    CompareWithReferences<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>(state, frame.size(), [&] {
        QByteArray buffer = frame;
        buffer.detach();  // the reader unscrambles in place, as it does a receive buffer
        S_TMessage* message = nullptr;
        S_TMessage::ReadFromByte(buffer, message, Cipher());
        if (const auto* sound = dynamic_cast<const S_TSoundBuffer*>(message)) {
            benchmark::DoNotOptimize(sound->GetSamples());
            benchmark::DoNotOptimize(sound->GetSamplesSize());
        }
        delete message;
    });
}
BENCHMARK(BM_SoundBufferReadKeyed)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
