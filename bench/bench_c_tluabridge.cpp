// The script host's calls into scripts, each against the plain Lua calls it wraps, in the
// same rounds: the update step's TFrameUpdate, a call by name with listed numbers, a failing
// update step against a succeeding one, and the start of a state.
#include "bench_olk_support.h"
#include "c_tluabridge.h"
#include "c_tpathmanager.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {
// Each benchmark gets its hosts from StartedBridge, which writes the scripts to disk before Init
// reads them, and passes Round two closures: the host's work and a reference. The first two make
// their reference calls on the host's own lua_State, so both sides run the same script function in
// the same state. The count given to Report has to match the loops in both closures, or the time
// per call comes out wrong.
constexpr int kCallsPerRound = 1000;

// The result ends in a slash because callers append a file name to it directly.
QString BenchFolder()
{
    OlkBench::StartOnce();
    if (!C_TPathManager::GetInstance()) C_TPathManager::Create();
    return QDir::homePath() + QStringLiteral("/bridgebench/");
}

// Truncating keeps the tail of a longer earlier script from surviving a rewrite; a file that
// cannot be opened ends the process.
void WriteBenchFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(contents);
}

// A started host on a package script; the library scripts are empty.
std::unique_ptr<C_TLUABridge> StartedBridge(const char* name, const QByteArray& script)
{
    // This call has to come first: it creates the path manager that the next line dereferences.
    const QString folder = BenchFolder();
    const QString libraries = C_TPathManager::GetInstance()->GetLibrariesFolder();
    // The one library function defined here hands its argument back unchanged.
    WriteBenchFile(libraries + QStringLiteral("utf8_filenames.lua"), "function convertFromUtf8(p) return p end");
    WriteBenchFile(libraries + QStringLiteral("TSystem/OLK.lua"), QByteArray());
    const QString path = folder + QLatin1String(name) + QStringLiteral(".lua");
    WriteBenchFile(path, script);
    auto bridge = std::make_unique<C_TLUABridge>();
    // A failed start ends the process, so callers use the returned host without a check.
    if (!bridge->Init(path)) qFatal("the benchmark's package script did not start");
    return bridge;
}

void BM_FrameUpdateAgainstGetGlobalAndCall(benchmark::State& state)
{
    auto bridge = StartedBridge("frame", "function TInitLocal() end function TFrameUpdate() return true end");
    lua_State* L = bridge->GetLuaState();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int call = 0; call < kCallsPerRound; ++call) benchmark::DoNotOptimize(bridge->FrameUpdate());
            },
            [&] {
                for (int call = 0; call < kCallsPerRound; ++call) {
                    lua_getglobal(L, "TFrameUpdate");
                    // A failed call also leaves exactly one value, the error message, so the
                    // single pop keeps the stack level over the 1,000 calls.
                    lua_pcall(L, 0, 1, 0);
                    benchmark::DoNotOptimize(lua_toboolean(L, -1));
                    lua_pop(L, 1);
                }
            });
    }
    OlkBench::Report(state, times, "frame_vs_raw", kCallsPerRound);
}
// With manual time the library counts the time set for each iteration, not the whole loop body,
// which also runs the reference.
BENCHMARK(BM_FrameUpdateAgainstGetGlobalAndCall)->UseManualTime();

void BM_CallPropertyEventAgainstDirectCall(benchmark::State& state)
{
    auto bridge = StartedBridge("byname", "function TInitLocal() end M = {} function M.f(a, b, id) return true end");
    lua_State* L = bridge->GetLuaState();
    const QString name = QStringLiteral("M.f(1,2)");
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int call = 0; call < kCallsPerRound; ++call)
                    benchmark::DoNotOptimize(bridge->CallPropertyEvent(name, 3355443));
            },
            [&] {
                for (int call = 0; call < kCallsPerRound; ++call) {
                    lua_getglobal(L, "M");
                    lua_getfield(L, -1, "f");
                    // Drops M from under f, so the stack goes [M, f], [f], [f, 1, 2, 3355443],
                    // then [true] after the call and empty after the pop.
                    lua_remove(L, -2);
                    lua_pushnumber(L, 1);
                    lua_pushnumber(L, 2);
                    lua_pushinteger(L, 3355443);
                    lua_pcall(L, 3, 1, 0);
                    benchmark::DoNotOptimize(lua_toboolean(L, -1));
                    lua_pop(L, 1);
                }
            });
    }
    OlkBench::Report(state, times, "by_name_vs_direct", kCallsPerRound);
}
BENCHMARK(BM_CallPropertyEventAgainstDirectCall)->UseManualTime();

// What an error storm costs per step: the stack text, two log lines and the log's throttling.
void BM_FailingFrameUpdateAgainstSucceedingOne(benchmark::State& state)
{
    auto failing = StartedBridge("failing", "function TInitLocal() end function TFrameUpdate() error('boom') end");
    auto succeeding = StartedBridge("succeeding", "function TInitLocal() end function TFrameUpdate() return true end");
    // Both hosts take the same 100 steps a round, so the ratio compares one failing step with one
    // succeeding step.
    constexpr int kSteps = 100;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int step = 0; step < kSteps; ++step) benchmark::DoNotOptimize(failing->FrameUpdate());
            },
            [&] {
                for (int step = 0; step < kSteps; ++step) benchmark::DoNotOptimize(succeeding->FrameUpdate());
            });
    }
    OlkBench::Report(state, times, "failing_vs_succeeding", kSteps);
}
BENCHMARK(BM_FailingFrameUpdateAgainstSucceedingOne)->UseManualTime();

// Start and end of a host with empty scripts, against a bare state with every library.
void BM_InitAgainstNewStateAndOpenLibs(benchmark::State& state)
{
    // Called for the files it writes: the returned host is destroyed at the end of this statement,
    // and the rounds start their own from the same init.lua.
    StartedBridge("init", "function TInitLocal() end");
    const QString path = BenchFolder() + QStringLiteral("init.lua");
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // Local to the closure, so its destructor falls inside the timed work, as
                // lua_close does in the reference.
                C_TLUABridge bridge;
                benchmark::DoNotOptimize(bridge.Init(path));
            },
            [&] {
                lua_State* L = luaL_newstate();
                luaL_openlibs(L);
                lua_close(L);
            });
    }
    OlkBench::Report(state, times, "init_vs_openlibs", 1);
}
BENCHMARK(BM_InitAgainstNewStateAndOpenLibs)->UseManualTime();
}  // namespace

BENCHMARK_MAIN();
