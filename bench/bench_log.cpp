// Log throughput with one and four threads, against a bare locked file append of the
// same lines, and the longest a logging thread waits while Pack archives the files.
#include "c_tclock.h"
#include "c_tlogfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The debug output goes nowhere: the figure is the log's own cost, not the console's.
void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// The benchmark moves this clock on by an hour now and then, so the per-site LOG1
// counters and the error budget restart before they throttle: every line is written.
class C_TBenchClock final : public I_TClock
{
public:
    qint64 WallMs() const override { return m_wall.load(std::memory_order_relaxed); }
    qint64 MonotonicMs() const override { return m_wall.load(std::memory_order_relaxed); }
    void SleepMs(int ms) override { Advance(ms); }
    void Advance(qint64 ms) { m_wall.fetch_add(ms, std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_wall{1700000000000LL};
};

constexpr int kLinesPerPeriod = 2000;  // well below the per-site and per-burst limits

struct S_Setup
{
    S_Setup()
    {
        qInstallMessageHandler(QuietMessages);
        C_TClock::Set(&clock);
        log = C_TLogFile::GetInstance();
        folder = dir.path() + QStringLiteral("/");
        log->Open(folder);
        log->SetAlwaysFlush(false);  // as after the controller has started
    }
    QTemporaryDir dir;
    QString folder;
    C_TBenchClock clock;
    C_TLogFile* log = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

const QString kMessage = QStringLiteral("C_TBench::Run > a log line of an ordinary length, value 1234567");

void BM_Log1(benchmark::State& state)
{
    S_Setup& s = Setup();
    const QString site = QStringLiteral("/src/plateform/client/bench.cpp#%1").arg(100 + state.thread_index());
    int n = 0;
    for (auto _ : state) {
        s.log->Log1(kMessage, site);
        if (++n % kLinesPerPeriod == 0) s.clock.Advance(3600001);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Log1)->Threads(1)->Threads(4)->UseRealTime();

void BM_LogError(benchmark::State& state)
{
    S_Setup& s = Setup();
    const QString site = QStringLiteral("/src/plateform/client/bench.cpp#%1").arg(200 + state.thread_index());
    int n = 0;
    for (auto _ : state) {
        s.log->LogError(kMessage, site);
        if (++n % kLinesPerPeriod == 0) s.clock.Advance(3600001);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogError)->Threads(1)->Threads(4)->UseRealTime();

// Reference: the same bytes appended to a file under one lock, nothing composed.
void BM_ReferenceLockedAppend(benchmark::State& state)
{
    static std::mutex mutex;
    static QFile file;
    if (state.thread_index() == 0) {
        file.setFileName(Setup().folder + QStringLiteral("reference.txt"));
        file.open(QIODevice::Append);
    }
    const QByteArray line = "[12] 2026.01.02 03:04:05.678 <LOG1> " + kMessage.toUtf8() + "\r\n";
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(mutex);
        file.write(line);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) file.close();
}
BENCHMARK(BM_ReferenceLockedAppend)->Threads(1)->Threads(4)->UseRealTime();

void WriteBigFile(const QString& path, int megabytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int i = 0; chunk.size() < 1024 * 1024; ++i)
        chunk += "[3] 2026.01.02 03:04:05.678 <LOG1> C_TRoom::Update > item " + QByteArray::number(i * 7919 % 100003) + " moved\r\n";
    for (int i = 0; i < megabytes; ++i) file.write(chunk);
}

// Four threads log while Pack archives four files of 8 MB. The stall of a thread is
// its longest single log call; with the whole archive written under the log's lock it
// would be about pack_ms.
void BM_PackStall(benchmark::State& state)
{
    S_Setup& s = Setup();
    double maxIdleUs = 0;
    double maxPackUs = 0;
    double packMs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = s.folder + QStringLiteral("pack%1/").arg(round++);
        QDir().mkpath(folder);
        for (int n = 0; n <= 2; ++n) WriteBigFile(folder + QStringLiteral("Log-%1.txt").arg(n), 8);
        s.log->Open(folder);  // they become Log-1..Log-3
        WriteBigFile(folder + QStringLiteral("NoluNetwork.txt"), 1);

        std::atomic<int> phase{0};  // 0 idle, 1 packing, 2 stop
        std::vector<std::atomic<qint64>> worst(2);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                const QString site = QStringLiteral("/src/plateform/client/stall.cpp#%1").arg(t);
                int n = 0;
                int now;
                while ((now = phase.load()) < 2) {
                    const auto begin = std::chrono::steady_clock::now();
                    s.log->Log1(kMessage, site);
                    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin).count();
                    std::atomic<qint64>& w = worst[now];
                    qint64 seen = w.load();
                    while (ns > seen && !w.compare_exchange_weak(seen, ns)) {}
                    if (++n % kLinesPerPeriod == 0) s.clock.Advance(3600001);
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();

        phase = 1;
        const auto begin = std::chrono::steady_clock::now();
        s.log->Pack(folder + QStringLiteral("sendlog.txt.qzl"), QStringLiteral("bench"));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();

        state.PauseTiming();
        phase = 2;
        for (std::thread& t : threads) t.join();
        packMs = std::max(packMs, ms);
        maxIdleUs = std::max(maxIdleUs, worst[0].load() / 1000.0);
        maxPackUs = std::max(maxPackUs, worst[1].load() / 1000.0);
        s.log->Open(s.folder);
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["pack_ms"] = packMs;
    state.counters["max_stall_idle_us"] = maxIdleUs;
    state.counters["max_stall_pack_us"] = maxPackUs;
    state.counters["stall_per_pack"] = packMs > 0 ? maxPackUs / (packMs * 1000.0) : 0;
}
BENCHMARK(BM_PackStall)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
