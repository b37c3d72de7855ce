// One update step of the controller with every stand-in manager, online, the home package
// running its script (the test script bundle) and no GUI command queued: its cost per step, and that cost as a fraction of the
// 30 ms period, which the scene and the scripts need for themselves.
#include "benchsupport.h"
#include "c_tclock.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tpackagemanager.h"
#include "i_tpackagemanager.h"
#include "../tests/support/tscriptbundles.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {
constexpr qint64 kStepMs = 30;

// Time moves by one step per iteration, so the countdowns run as in the program.
class C_TBenchClock final : public I_TClock
{
public:
    qint64 WallMs() const override { return m_wall.load(std::memory_order_relaxed); }
    qint64 MonotonicMs() const override { return m_monotonic.load(std::memory_order_relaxed); }
    void SleepMs(int ms) override { Advance(ms); }
    void Advance(qint64 ms)
    {
        m_wall.fetch_add(ms, std::memory_order_relaxed);
        m_monotonic.fetch_add(ms, std::memory_order_relaxed);
    }

private:
    std::atomic<qint64> m_wall{1700000000000LL};
    std::atomic<qint64> m_monotonic{0};
};

struct S_Setup
{
    S_Setup()
    {
        C_TClock::Set(&clock);
        app = BenchSupport::StartApplication<QApplication>(dir.path());

        // "Main" runs from the test script bundle, so each step runs its script.
        if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR"))
            qputenv("QELLAN_BINARY_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/..")).toUtf8());
        if (!TestSupport::InstallTestScriptBundle())
            qFatal("no test script bundle in %s", qPrintable(TestSupport::TestBundleDir()));

        main = C_TMain::Create();
        main->Init();
        main->AttachGUI(nullptr, nullptr, true, false, true);
        clock.Advance(100);
        main->Start();  // loads "Main" and does the online start
        // No back end here, so the start's requests fail and the network check takes the
        // access away: unplugged, every back-end request answers at once and the controller
        // counts as online, as a real client with full access does.
        main->SetUnpluggedMode(true);
        // Past the window's countdown, as in a running program.
        for (int i = 0; i < 10; ++i) Step();
    }

    void Step()
    {
        clock.Advance(kStepMs);
        main->Update();
    }

    QTemporaryDir dir;
    // Never deleted: what runs at the process's exit still reads the clock.
    C_TBenchClock& clock = *new C_TBenchClock();
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_UpdateStep(benchmark::State& state)
{
    S_Setup& setup = Setup();
    I_TPackageManager* packages = I_TPackageManager::Get();
    if (!setup.main->IsOnline() || !packages || !packages->IsPackageRunning()) {
        state.SkipWithError("the controller is not online with a package running");
        return;
    }
    C_TPackage* package = packages->GetCurrentPackage();
    if (!package || !package->GetScriptBridge() || !package->GetScriptBridge()->GetLuaState()) {
        state.SkipWithError("the home package's scripts did not start");
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) setup.Step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double perStep = seconds / double(state.iterations());
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["fraction_of_30ms"] = perStep / (kStepMs / 1000.0);
    // The same in parts per million, which prints without a unit prefix.
    state.counters["ppm_of_30ms"] = perStep / (kStepMs / 1000.0) * 1e6;
}
BENCHMARK(BM_UpdateStep)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
