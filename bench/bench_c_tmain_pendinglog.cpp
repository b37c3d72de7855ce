// C_TMain::SetPendingLog from four threads while another thread flushes the map in a loop,
// as the update step does (here without pause, the worst case for the writers). Counters:
// "ns_call" = cost of one call, "x_qmutex" = that cost / an uncontended QMutex lock and
// unlock, "dropped" = fraction of the writes that found the lock busy, counted by the writers
// from SetPendingLog's answer (the back end's record of sent entries is capped, so it cannot
// tell).
#include "benchsupport.h"
#include "c_tmain.h"
#include "c_tnolube.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWritesPerThread = 50000;  // every entry has a key of its own and is kept until flushed
constexpr int kReferenceLoops = 1000000;

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        main = C_TMain::Create();
        backEnd = C_TNoluBE::Create();
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    C_TMain* main = nullptr;
    C_TNoluBE* backEnd = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

// Shared by the benchmark's threads; thread 0 owns the flusher.
std::atomic<bool> g_flushing{false};
std::thread g_flusher;
std::atomic<qint64> g_dropped{0};

double UncontendedQMutexNs()
{
    QMutex mutex;
    const auto t0 = Clock::now();
    for (int i = 0; i < kReferenceLoops; ++i) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kReferenceLoops;
}

void BM_SetPendingLogWhileFlushing(benchmark::State& state)
{
    C_TMain* main = Setup().main;
    if (state.thread_index() == 0) {
        main->FlushPendingLogs();
        g_dropped = 0;
        g_flushing = true;
        g_flusher = std::thread([main] {
            while (g_flushing) main->FlushPendingLogs();
        });
    }
    QStringList keys;
    for (int i = 0; i < kWritesPerThread; ++i) keys << QStringLiteral("T%1_%2").arg(state.thread_index()).arg(i);
    const QString value = QStringLiteral("value");

    int i = 0;
    const auto t0 = Clock::now();
    // Counted inside the timed loop, so that every count is in before its closing barrier.
    for (auto _ : state)
        if (!main->SetPendingLog(keys[i++], value)) g_dropped.fetch_add(1, std::memory_order_relaxed);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / i;
    state.counters["ns_call"] = benchmark::Counter(ns, benchmark::Counter::kAvgThreads);

    // Every writer has finished here: the timed loop ends on a barrier of all threads.
    if (state.thread_index() == 0) {
        g_flushing = false;
        g_flusher.join();
        main->FlushPendingLogs();
        const double written = double(state.threads()) * double(state.iterations());
        state.counters["dropped"] = double(g_dropped.load()) / written;
        state.counters["x_qmutex"] = ns / UncontendedQMutexNs();
    }
}

}  // namespace

BENCHMARK(BM_SetPendingLogWhileFlushing)->Threads(4)->Iterations(kWritesPerThread)->UseRealTime();

BENCHMARK_MAIN();
