// Link statistics: recording a sample from one and from four threads against an uncontended
// mutex lock and unlock, a computing pass over a full 15 s list against a pass that returns
// early, and the bandwidth manager's tick over seven full observers as a fraction of the 30 ms
// step.
#include "benchsupport.h"
#include "c_tbandwitdthmanager.h"
#include "c_tclock.h"
#include "c_tmain.h"
#include "c_tnetworkobserver.h"

#include <QApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {
constexpr int kBatch = 1000;
// Samples per second and direction of a busy channel, and the step of the core's tick.
constexpr int kSamplesPerSecond = 50;
constexpr qint64 kStepMs = 30;

class C_TBenchClock final : public I_TClock
{
public:
    qint64 WallMs() const override { return 1700000000000LL + MonotonicMs(); }
    qint64 MonotonicMs() const override { return m_monotonic.load(std::memory_order_relaxed); }
    void SleepMs(int ms) override { Advance(ms); }
    void Advance(qint64 ms) { m_monotonic.fetch_add(ms, std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_monotonic{10000000};
};

C_TBenchClock& BenchClock()
{
    static C_TBenchClock clock;
    C_TClock::Set(&clock);
    return clock;
}

std::unique_ptr<C_TNetworkObserver> g_shared;

void MakeShared(const benchmark::State&)
{
    BenchClock();
    g_shared = std::make_unique<C_TNetworkObserver>();
}

void DropShared(const benchmark::State&)
{
    g_shared.reset();
}

// Per thread and round: a batch of samples on the shared observer, then a batch of lock and
// unlock pairs on a mutex of its own (the round's time is the batch's). Between rounds the
// first thread lets the samples age out.
void BM_AddDataUp(benchmark::State& state)
{
    C_TNetworkObserver* observer = g_shared.get();
    QMutex own;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [observer] {
                for (int i = 0; i < kBatch; ++i) observer->AddDataUp(1400, 1, 20);
            },
            [&own] {
                for (int i = 0; i < kBatch; ++i) {
                    own.lock();
                    own.unlock();
                }
            });
        if (state.thread_index() == 0) {
            BenchClock().Advance(16000);
            observer->Update();
        }
    }
    if (times.m_reference.count() > 0)
        state.counters["ratio_to_uncontended_lock"] = benchmark::Counter(
            double(times.m_work.count()) / double(times.m_reference.count()), benchmark::Counter::kAvgThreads);
    state.counters["ns_per_sample"] =
        benchmark::Counter(times.WorkPerOperation<std::nano>(state, kBatch), benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_AddDataUp)->Setup(MakeShared)->Teardown(DropShared)->Threads(1)->Threads(4)->UseManualTime();

// Keeps both lists of an observer at 15 s of samples at kSamplesPerSecond, fed over the ms.
void Feed(C_TNetworkObserver& observer, qint64 ms)
{
    const qint64 spacing = 1000 / kSamplesPerSecond;
    for (qint64 t = 0; t < ms; t += spacing) {
        BenchClock().Advance(spacing);
        observer.AddDataUp(1400, 1, quint32(spacing));
        observer.AddDataDown(1400, 1, quint32(spacing));
    }
}

void BM_ObserverUpdate(benchmark::State& state)
{
    C_TNetworkObserver observer;
    Feed(observer, 15000);
    observer.Update();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        Feed(observer, C_TNetworkObserver::kUpdatePeriodMs);
        times.Round(
            state, [&observer] { observer.Update(); },
            // Within 500 ms of the previous pass: returns at once.
            [&observer] { observer.Update(); });
    }
    times.SetRatio(state, "ratio_to_early_return");
    state.counters["samples_per_list"] = double(observer.GetSamplesUp().size());
    state.counters["us_per_pass"] = times.WorkPerOperation<std::micro>(state, 1);
}
BENCHMARK(BM_ObserverUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The core's tick during a table: the seven observers' passes and, every 2500 ms, a period.
void BM_BandwidthManagerTick(benchmark::State& state)
{
    static QTemporaryDir dir;
    static QApplication* app = BenchSupport::StartApplication<QApplication>(dir.path());
    Q_UNUSED(app);
    BenchClock();
    C_TMain* main = C_TMain::Create();
    main->SetTableRunning(true);
    C_TBandwitdthManager::Create();
    C_TBandwitdthManager* manager = C_TBandwitdthManager::GetInstance();
    const qint64 spacing = 1000 / kSamplesPerSecond;
    const auto feed = [manager, spacing](qint64 ms) {
        for (qint64 t = 0; t < ms; t += spacing) {
            BenchClock().Advance(spacing);
            for (int channel = 0; channel < C_TBandwitdthManager::kChannelCount; ++channel) {
                manager->GetObserver(channel)->AddDataUp(1400, 1, quint32(spacing));
                manager->GetObserver(channel)->AddDataDown(1400, 1, quint32(spacing));
            }
        }
    };
    feed(15000);
    double seconds = 0.0;
    for (auto _ : state) {
        feed(kStepMs);
        const auto t0 = BenchSupport::Clock::now();
        manager->Update();
        const double step = std::chrono::duration<double>(BenchSupport::Clock::now() - t0).count();
        state.SetIterationTime(step);
        seconds += step;
    }
    const double perStep = seconds / double(state.iterations());
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["ppm_of_30ms"] = perStep / (kStepMs / 1000.0) * 1e6;
    C_TBandwitdthManager::Destroy();
}
BENCHMARK(BM_BandwidthManagerTick)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
