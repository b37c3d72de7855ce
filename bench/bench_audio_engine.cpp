// The audio engine's real-time paths, each against a reference of the same run:
// - the capture callback per 10-ms frame with voice (processing with the playout side's
//   reverse stream, level, detection, resampling, Opus, header, message and queue) on a
//   recorder room link, against ProcessStream alone on the same frame ("x_process_stream"),
//   as a share of 10 ms ("budget_mean", "budget_p99"), with its heap allocations per
//   callback ("allocations");
// - the mixer's Mix over 119 clients while a second thread inserts their 5950 packets per
//   second, against Mix with the same packets inserted between the calls on its own thread:
//   99th percentiles ("p99_ms", "p99_alone_ms") and their ratio ("x_alone"). Both run paced in
//   real time, 10 ms per callback.
#include "benchallocations.h"
#include "benchsupport.h"
#include "c_taudiodevicemaker.h"
#include "c_taudioroomlinkrecorder.h"
#include "c_topusencoder.h"
#include "c_tsequenceraudioadd.h"
#include "c_tstepaudiodevice.h"
#include "c_ttestclock.h"
#include "c_twrtcaudioimpl.h"
#include "s_trtpheader.h"

#include <api/audio/audio_frame.h>
#include <modules/audio_processing/include/audio_processing.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(double(values.size() - 1) * p)];
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// 440 Hz bursts of amplitude 8000, which the detector judges voiced: frame k of 10 ms.
std::vector<int16_t> VoiceFrame(int k)
{
    std::vector<int16_t> frame(480);
    for (int i = 0; i < 480; ++i)
        frame[size_t(i)] = int16_t(std::lround(8000 * std::sin(2 * kPi * 440 * double(k * 480 + i) / 48000)));
    return frame;
}

void BM_CapturePath(benchmark::State& state)
{
    C_TScopedTestClock clock;
    rtc::scoped_refptr<C_TStepAudioDevice> device = C_TStepAudioDevice::Create();
    C_TAudioDeviceMaker::Set([device] { return rtc::scoped_refptr<webrtc::AudioDeviceModule>(device); });
    C_TAudioRoomLinkRecorder link;
    C_TSequencerAudioAdd mixer;
    mixer.Reset();
    std::atomic<qint64> lastVoice{0};
    AudioSettings settings;
    C_TWRTCAudioImpl engine(settings, [](int n) { return n == 52 ? 1 : (n == 2 || n == 4) ? 70 : 0; }, 40000, &link,
                            &mixer, &lastVoice);
    engine.moveToThread(&engine);
    engine.start();
    engine.WaitInitialised();
    QMetaObject::invokeMethod(&engine, [&engine] { engine.StartAudio(); }, Qt::BlockingQueuedConnection);

    // The reference: the processing module alone at the engine's settings, on the same frame.
    rtc::scoped_refptr<webrtc::AudioProcessing> processing = webrtc::AudioProcessingBuilder().Create();
    webrtc::AudioProcessing::Config config;
    config.echo_canceller.enabled = settings.m_echoCancellation;
    config.noise_suppression.enabled = settings.m_noiseSuppression;
    config.high_pass_filter.enabled = settings.m_highPassFilter;
    processing->ApplyConfig(config);
    const webrtc::StreamConfig stream(48000, 1);

    std::vector<int16_t> play(480), reference(480);
    std::vector<double> callbackMs;
    long allocations = 0, callbacks = 0;
    BenchSupport::S_TTimes times;
    int k = 0;
    for (auto _ : state) {
        const std::vector<int16_t> frame = VoiceFrame(k++);
        // The playout side first, untimed: it gives the echo canceller its far end.
        size_t written = 0;
        int64_t elapsed = 0, ntp = 0;
        engine.NeedMorePlayData(480, 2, 1, 48000, play.data(), written, &elapsed, &ntp);
        times.Round(
            state,
            [&] {
                uint32_t level = 0;
                allocations += BenchAllocations::Count([&] {
                    engine.RecordedDataIsAvailable(frame.data(), 480, 2, 1, 48000, 20, 0, 0, false, level);
                });
                ++callbacks;
            },
            [&] {
                std::copy(frame.begin(), frame.end(), reference.begin());
                processing->ProcessStream(reference.data(), stream, stream, reference.data());
                benchmark::DoNotOptimize(reference.data());
            });
        callbackMs.push_back(std::chrono::duration<double, std::milli>(times.m_work).count());
        if (k % 100 == 0) link.TakeSent();
    }
    times.SetRatio(state, "x_process_stream");
    std::vector<double> each(callbackMs.size());
    for (size_t i = 0; i < callbackMs.size(); ++i) each[i] = callbackMs[i] - (i ? callbackMs[i - 1] : 0.0);
    state.counters["budget_mean"] = Mean(each) / 10.0;
    state.counters["budget_p99"] = Percentile(each, 0.99) / 10.0;
    state.counters["allocations"] = callbacks ? double(allocations) / double(callbacks) : 0;

    QMetaObject::invokeMethod(&engine, [&engine] { engine.Shut(); }, Qt::BlockingQueuedConnection);
    engine.wait();
    C_TAudioDeviceMaker::Set({});
}

// 119 clients' packets: one encoded second replayed, one packet per client every 20 ms.
struct S_TPackets
{
    static constexpr int kClients = 119;
    std::vector<QByteArray> m_packets;
    S_TPackets()
    {
        C_TOpusEncoder encoder(40000);
        for (int k = 0; k < 100; ++k) {
            const std::vector<int16_t> frame = VoiceFrame(k);
            const QByteArray p = encoder.Encode(quint32(k * 480), frame.data());
            if (!p.isEmpty()) m_packets.push_back(p);
        }
    }
    // Packet n of every client.
    void Insert(C_TSequencerAudioAdd& mixer, quint32 n) const
    {
        const QByteArray& p = m_packets[n % m_packets.size()];
        S_TRtpHeader h;
        h.m_payloadType = 1;
        h.m_sequenceNumber = quint16(n);
        h.m_timestamp = (n + 1) * 960;
        for (int id = 0; id < kClients; ++id) {
            h.m_ssrc = quint32(id);
            mixer.RtpData(reinterpret_cast<const quint8*>(p.constData()), p.size(), h, 0);
        }
    }
};

// callbacks Mix calls, one per 10 ms of real time (the test clock follows); each packet round
// is inserted on this thread before the Mix (alone) or by a second thread at its own pace.
std::vector<double> MixPaced(const S_TPackets& packets, int callbacks, bool contended)
{
    C_TScopedTestClock clock;
    C_TSequencerAudioAdd mixer;
    mixer.Reset();
    for (int id = 0; id < S_TPackets::kClients; ++id) mixer.AddClient(id);
    std::atomic<bool> stop{false};
    std::atomic<quint32> tick{0};
    std::thread inserter;
    if (contended) {
        // 5950 packets per second, spread over each 20 ms: a few every 168 us.
        inserter = std::thread([&] {
            quint32 done = 0;
            while (!stop) {
                const quint32 due = tick.load() / 2 + 1;
                if (done < due) {
                    packets.Insert(mixer, done++);
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(168));
                }
            }
        });
    }
    std::vector<double> ms;
    webrtc::AudioFrame frame;
    auto next = BenchSupport::Clock::now();
    for (int i = 0; i < callbacks; ++i) {
        if (!contended && i % 2 == 0) packets.Insert(mixer, quint32(i / 2));
        const auto t0 = BenchSupport::Clock::now();
        benchmark::DoNotOptimize(mixer.Mix(&frame));
        ms.push_back(std::chrono::duration<double, std::milli>(BenchSupport::Clock::now() - t0).count());
        clock->Advance(10);
        tick = quint32(i + 1);
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    stop = true;
    if (inserter.joinable()) inserter.join();
    return ms;
}

void BM_RtpDataContention(benchmark::State& state)
{
    const S_TPackets packets;
    std::vector<double> contended, alone;
    for (auto _ : state) {
        alone = MixPaced(packets, 300, false);
        contended = MixPaced(packets, 300, true);
        state.SetIterationTime(Mean(contended) / 1000.0);
    }
    state.counters["p99_ms"] = Percentile(contended, 0.99);
    state.counters["p99_alone_ms"] = Percentile(alone, 0.99);
    const double p99Alone = Percentile(alone, 0.99);
    if (p99Alone > 0) state.counters["x_alone"] = Percentile(contended, 0.99) / p99Alone;
}
}  // namespace

BENCHMARK(BM_CapturePath)->UseManualTime()->Iterations(BenchSupport::Rounds(2000));
BENCHMARK(BM_RtpDataContention)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    BenchSupport::StartApplication<QCoreApplication>(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
