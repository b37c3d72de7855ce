// The drop object's step on a running table with the home package of the test script bundle:
// the step that places a 5000 x 3000 picture (smooth scaling to 4096 x 2457 and the picture
// resource), against the same scaling with Qt::FastTransformation, and an idle step with
// empty queues against an empty function. The first shows how much of the 30 ms step one
// placement takes; the spec sets no target.
#include "benchsupport.h"
#include "c_tdropfile.h"
#include "c_tdropfileprobe.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tresourcemanager.h"
#include "i_tpackagemanager.h"
#include "../tests/support/tscriptbundles.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <lua.hpp>

namespace {
struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR"))
            qputenv("QELLAN_BINARY_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/..")).toUtf8());
        if (!TestSupport::InstallTestScriptBundle())
            qFatal("no test script bundle in %s", qPrintable(TestSupport::TestBundleDir()));
        main = C_TMain::Create();
        main->Init();
        main->AttachGUI(nullptr, nullptr, true, false, true);
        main->Start();  // loads "Main"
        main->SetUnpluggedMode(true);
        main->SetTableRunning(true);
        I_TPackageManager* packages = I_TPackageManager::Get();
        C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
        state = package && package->GetScriptBridge() ? package->GetScriptBridge()->GetLuaState() : nullptr;
        // The page's resource is noted, so that each round frees it again.
        if (state)
            luaL_dostring(state, "function TAddPageToDocument(d, r) BENCH_RESOURCE = r return true end "
                                 "function TCreateADocument() return 7 end");
        picture = QImage(5000, 3000, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 160));
    }
    quint32 LastResource() const
    {
        lua_getglobal(state, "BENCH_RESOURCE");
        const quint32 id = quint32(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return id;
    }

    QTemporaryDir dir;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
    lua_State* state = nullptr;
    QImage picture;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_PlacePicture(benchmark::State& state)
{
    S_Setup& setup = Setup();
    C_TDropfile* drops = setup.main->GetDropManager();
    if (!setup.state || !drops) {
        state.SkipWithError("the home package's scripts did not start");
        return;
    }
    BenchSupport::S_TTimes times;
    qint64 sink = 0;
    for (auto _ : state) {
        times.RoundFrom(
            state,
            [&] {
                drops->CancelConversion(7);  // the end jobs of earlier rounds
                if (const quint32 id = setup.LastResource()) setup.main->GetResourceManager()->DeleteResource(id);
                if (!C_TDropfileProbe::HasFirstImage(*drops)) drops->DropImage(setup.picture, false);
                C_TDropfileProbe::SetDelay(*drops, 0);
            },
            [&] { drops->ProcessDrops(); },
            [&] {
                const QImage scaled = setup.picture.scaled(4096, 2457, Qt::KeepAspectRatio, Qt::FastTransformation);
                sink += scaled.width();
            });
    }
    benchmark::DoNotOptimize(sink);
    times.SetRatio(state, "tick_vs_fast_scaling");
    state.counters["ms_per_placement"] = times.WorkPerOperation<std::milli>(state, 1);
}
BENCHMARK(BM_PlacePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(20));

void BM_IdleStep(benchmark::State& state)
{
    S_Setup& setup = Setup();
    C_TDropfile* drops = setup.main->GetDropManager();
    if (!setup.state || !drops) {
        state.SkipWithError("the home package's scripts did not start");
        return;
    }
    drops->CancelConversion(7);
    BenchSupport::S_TTimes times;
    constexpr int kCalls = 1000;
    int empty = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kCalls; ++i) drops->ProcessDrops();
            },
            [&] {
                for (int i = 0; i < kCalls; ++i) {
                    benchmark::DoNotOptimize(empty);
                    benchmark::ClobberMemory();
                }
            },
            kCalls);
    }
    times.SetRatio(state, "idle_tick_vs_empty");
    state.counters["ns_per_idle_tick"] = times.WorkPerOperation<std::nano>(state, kCalls);
}
BENCHMARK(BM_IdleStep)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(BenchSupport::Rounds(200));
}  // namespace

BENCHMARK_MAIN();
