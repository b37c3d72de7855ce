// Keyed SOUND_BUFFER with a 160-byte payload: built and written (ToByte), and read back
// (ReadFromByte) with its clear payload fetched, against memcpy of the 230-byte frame in
// the same run (counter "x_memcpy"). "core_share_5950" is the share of one core that 5,950
// receptions per second take (119 remote speakers × 50 packets of 20 ms).
#include "benchsupport.h"
#include "c_taescipher.h"
#include "s_tsoundbuffer.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

constexpr double kReceptionsPerSecond = 119.0 * 50.0;

C_TAESCipher* Cipher()
{
    static C_TAESCipher* cipher = [] {
        auto* c = new C_TAESCipher();
        c->SetKey(QStringLiteral("000102030405060708090a0b0c0d0e0f"));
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

template <typename Work>
void CompareWithMemcpy(benchmark::State& state, int size, Work work)
{
    const QByteArray source(size, '\x33');
    QByteArray copy(size, '\0');
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(state, work, [&] {
            std::memcpy(copy.data(), source.constData(), size_t(size));
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
    }
    times.SetRatio(state, "x_memcpy");
    if (state.iterations() > 0)
        state.counters["core_share_5950"] = kReceptionsPerSecond * times.WorkPerOperation<std::ratio<1>>(state, 1);
}

void BM_SoundBufferWriteKeyed(benchmark::State& state)
{
    CompareWithMemcpy(state, 230, [] {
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
    CompareWithMemcpy(state, frame.size(), [&] {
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
