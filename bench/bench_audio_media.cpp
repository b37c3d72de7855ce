// The audio media's hot paths, each against a reference of the same run: the payload headers'
// writers and reader against a memcpy of their size ("x_memcpy"), a clip's Write and Read of
// 10 ms against a memcpy of its bytes, and the mixer's 10-ms Mix over 1 to 119 clients fed
// live Opus streams against one client's jitter-buffer pull ("x_one_pull"), with the share of
// the 10-ms real-time budget ("budget_mean", "budget_p99").
#include "benchsupport.h"
#include "c_tneteqjitterbuffer.h"
#include "c_topusencoder.h"
#include "c_tsequenceraudioadd.h"
#include "c_tsoundbuffer.h"
#include "c_ttestclock.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"
#include "tmediapayloadheader.h"

#include <api/audio/audio_frame.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Calls per round; a round's time is that of all of them.
constexpr int kCallsPerRound = 100;

S_TRtpHeader Record()
{
    S_TRtpHeader h;
    h.m_payloadType = 1;
    h.m_channels = 1;
    h.m_frameType = 1;
    h.m_sequenceNumber = 77;
    h.m_ssrc = 5;
    h.m_timestamp = 960 * 77;
    h.m_width = 640;
    h.m_height = 480;
    return h;
}

template <typename Work>
void AgainstMemcpy(benchmark::State& state, int bytes, Work work)
{
    std::vector<char> from(static_cast<size_t>(bytes), 'x');
    std::vector<char> to(static_cast<size_t>(bytes));
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { for (int i = 0; i < kCallsPerRound; ++i) work(); },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i) {
                    std::memcpy(to.data(), from.data(), to.size());
                    benchmark::DoNotOptimize(to.data());
                    benchmark::ClobberMemory();
                }
            });
    }
    times.SetRatio(state, "x_memcpy");
}

void BM_AudioHeaderWrite(benchmark::State& state)
{
    const S_TRtpHeader record = Record();
    QByteArray out;
    AgainstMemcpy(state, MediaPayloadHeader::kAudioSize, [&] {
        WriteAudioPayloadHeader(record, out);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_AudioHeaderRead(benchmark::State& state)
{
    QByteArray bytes;
    WriteAudioPayloadHeader(Record(), bytes);
    S_TRtpHeader read;
    quint32 arrival = 0;
    AgainstMemcpy(state, MediaPayloadHeader::kAudioSize, [&] {
        benchmark::DoNotOptimize(ReadMediaPayloadHeader(S_TSoundBuffer::kType, bytes, read, arrival));
    });
}

void BM_VideoHeaderWrite(benchmark::State& state)
{
    const S_TRtpHeader record = Record();
    QByteArray out;
    AgainstMemcpy(state, MediaPayloadHeader::kVideoSize, [&] {
        WriteVideoPayloadHeader(record, out);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_VideoHeaderRead(benchmark::State& state)
{
    QByteArray bytes;
    WriteVideoPayloadHeader(Record(), bytes);
    S_TRtpHeader read;
    quint32 arrival = 0;
    AgainstMemcpy(state, MediaPayloadHeader::kVideoSize, [&] {
        benchmark::DoNotOptimize(ReadMediaPayloadHeader(S_TVideoBuffer::kType, bytes, read, arrival));
    });
}

void BM_SoundBufferWriteRead(benchmark::State& state)
{
    C_TSoundBuffer clip(4800);
    std::vector<qint16> in(480, 1000), out(480);
    AgainstMemcpy(state, 960, [&] {
        clip.Write(in.data(), 480);
        benchmark::DoNotOptimize(clip.Read(out.data(), 480));
    });
}

// Live Opus streams from `clients` senders into a mixer, one packet per client every 20 ms,
// while the mixer is pulled every 10 ms on the test clock.
void BM_Mix(benchmark::State& state)
{
    const int clients = int(state.range(0));
    C_TScopedTestClock clock;
    C_TSequencerAudioAdd mixer;
    mixer.Reset();
    for (int id = 0; id < clients; ++id) mixer.AddClient(id);
    // One encoded second, replayed: the decoders still decode every packet.
    C_TOpusEncoder encoder(40000);
    std::vector<QByteArray> packets;
    std::vector<qint16> chunk(480);
    for (int k = 0; k < 100; ++k) {
        for (int i = 0; i < 480; ++i) chunk[size_t(i)] = qint16(8000 * std::sin(2 * 3.14159265 * 440 * (k * 480 + i) / 48000.0));
        const QByteArray p = encoder.Encode(quint32(k * 480), chunk.data());
        if (!p.isEmpty()) packets.push_back(p);
    }
    std::unique_ptr<I_TJitterBuffer> one = C_TNetEqJitterBuffer::Create();
    webrtc::AudioFrame frame, oneFrame;
    quint32 step = 0;
    auto feed = [&] {
        if (step % 2 == 0) {
            const QByteArray& p = packets[(step / 2) % packets.size()];
            S_TRtpHeader h;
            h.m_payloadType = 1;
            h.m_sequenceNumber = quint16(step / 2);
            h.m_timestamp = (step / 2 + 1) * 960;
            for (int id = 0; id < clients; ++id) {
                h.m_ssrc = quint32(id);
                mixer.RtpData(reinterpret_cast<const quint8*>(p.constData()), p.size(), h, 0);
            }
            one->InsertPacket(h, reinterpret_cast<const quint8*>(p.constData()), p.size());
        }
        ++step;
        clock->Advance(10);
    };
    // The buffers fill first.
    for (int i = 0; i < 20; ++i) {
        feed();
        mixer.Mix(&frame);
        bool muted = false;
        one->GetAudio(&oneFrame, &muted);
    }
    std::vector<double> mixMs;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        feed();
        times.Round(
            state, [&] { benchmark::DoNotOptimize(mixer.Mix(&frame)); },
            [&] {
                bool muted = false;
                benchmark::DoNotOptimize(one->GetAudio(&oneFrame, &muted));
            });
        mixMs.push_back(std::chrono::duration<double, std::milli>(times.m_work).count());
    }
    times.SetRatio(state, "x_one_pull");
    // Per-callback times from the running sum.
    std::vector<double> each(mixMs.size());
    for (size_t i = 0; i < mixMs.size(); ++i) each[i] = mixMs[i] - (i ? mixMs[i - 1] : 0.0);
    if (!each.empty()) {
        double sum = 0;
        for (double v : each) sum += v;
        std::sort(each.begin(), each.end());
        state.counters["budget_mean"] = sum / double(each.size()) / 10.0;
        state.counters["budget_p99"] = each[size_t(double(each.size() - 1) * 0.99)] / 10.0;
    }
}
}  // namespace

BENCHMARK(BM_AudioHeaderWrite)->UseManualTime();
BENCHMARK(BM_AudioHeaderRead)->UseManualTime();
BENCHMARK(BM_VideoHeaderWrite)->UseManualTime();
BENCHMARK(BM_VideoHeaderRead)->UseManualTime();
BENCHMARK(BM_SoundBufferWriteRead)->UseManualTime();
BENCHMARK(BM_Mix)->Arg(1)->Arg(10)->Arg(50)->Arg(119)->UseManualTime()->Iterations(500);

BENCHMARK_MAIN();
