// The lock and move globals against the C++ calls they make, in the same rounds:
// - TAcquire with a table of 1,000 numbers (reading the table raw, the frame, the request),
//   against building the same list in C++ and one AskAcquireList (counter "x_cpp");
// - TBeginMove of a table of 100 items (lookups, position writes, the scene objects' Grab),
//   against 100 Grab calls on the same scene objects (counter "x_grab").
// No logical channel is open: both sides stop where the request would be handed over.
// "share_of_step" is one call's work as a share of the 30 ms update step.
#include "benchsupport.h"
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tsceneobject.h"
#include "tscriptglobals.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <vector>

namespace {
constexpr int kAcquireCount = 1000;
constexpr int kMoveCount = 100;
constexpr quint32 kFirstItem = 3355443;
constexpr quint32 kScene = 65;
constexpr double kStepMs = 30;

struct S_TMovesSetup
{
    S_TMovesSetup()
    {
        BenchSupport::StartApplication<QApplication>(home.path());
        main = C_TMain::Create();
        main->Init();
        items = dynamic_cast<C_TItemManager*>(main->GetItemManager());
        synch = C_TClientSynchItem::GetInstance();
        if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->Init();
        if (items && !items->ItemExists(kScene)) items->AddItem(new C_TItem(items, kScene));
        L = luaL_newstate();
        luaL_openlibs(L);
        RegisterScriptGlobals(L);
        SetScriptConstants(L);
    }

    // Layers under scene 15 with their scene objects; false when one could not be made.
    bool MakeMovableItems()
    {
        if (!items) return false;
        for (int i = 0; i < kMoveCount; ++i) {
            const quint32 id = kFirstItem + quint32(i);
            if (items->ItemExists(id)) continue;
            auto* item = new C_TItem(items, id);
            item->SetType(C_TItem::TypeLayer);
            item->SetParentID(kScene);
            C_TProperty* position = item->CreateProperty(1, C_TProperty::TDouble, 4, false);
            if (!items->AddItem(item) || !position || !item->CreateSceneObject(false, false)) return false;
            objects.push_back(item->GetSceneObject());
        }
        return true;
    }

    // Runs the chunk; false when it fails.
    bool Run(const QByteArray& code)
    {
        const bool ran = luaL_dostring(L, code.constData()) == LUA_OK;
        lua_settop(L, 0);
        return ran;
    }

    // Calls the global function of that name, which takes no arguments.
    void Call(const char* function)
    {
        lua_getglobal(L, function);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
    }

    QTemporaryDir home;
    C_TMain* main = nullptr;
    C_TItemManager* items = nullptr;
    C_TClientSynchItem* synch = nullptr;
    lua_State* L = nullptr;
    std::vector<C_TSceneObject*> objects;
};

S_TMovesSetup& Setup()
{
    static S_TMovesSetup* s_setup = new S_TMovesSetup();
    return *s_setup;
}

void Report(benchmark::State& state, const BenchSupport::S_TTimes& times, const char* counter)
{
    times.SetRatio(state, counter);
    const double us = times.WorkPerOperation<std::micro>(state, 1);
    state.counters["work_us"] = us;
    state.counters["share_of_step"] = us / (kStepMs * 1000.0);
}

void BM_AcquireTableAgainstCppList(benchmark::State& state)
{
    S_TMovesSetup& setup = Setup();
    if (!setup.synch ||
        !setup.Run(QByteArrayLiteral("ids = {} for i = 1, ") + QByteArray::number(kAcquireCount) +
                   QByteArrayLiteral(" do ids[i] = 3355442 + i end\n"
                                     "function AcquireAll() TAcquire(ids) end"))) {
        state.SkipWithError("no exchange or no table");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { setup.Call("AcquireAll"); },
            [&] {
                QList<quint32> ids;
                ids.reserve(kAcquireCount);
                for (int i = 1; i <= kAcquireCount; ++i) ids << kFirstItem - 1 + quint32(i);
                benchmark::DoNotOptimize(setup.synch->AskAcquireList(ids));
            });
    Report(state, times, "x_cpp");
}

void BM_BeginMoveOfATableAgainstGrabCalls(benchmark::State& state)
{
    S_TMovesSetup& setup = Setup();
    if (!setup.MakeMovableItems() ||
        !setup.Run(QByteArrayLiteral("moved = {} for i = 1, ") + QByteArray::number(kMoveCount) +
                   QByteArrayLiteral(" do moved[i] = 3355442 + i end\n"
                                     "function MoveAll() TBeginMove(moved, 1, 100, 100) end"))) {
        state.SkipWithError("the items could not be made");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { setup.Call("MoveAll"); },
            [&] {
                bool all = true;
                for (C_TSceneObject* object : setup.objects) all = object->Grab(1, 100, 100) && all;
                benchmark::DoNotOptimize(all);
            });
    Report(state, times, "x_grab");
}
}  // namespace

BENCHMARK(BM_AcquireTableAgainstCppList)->UseManualTime();
BENCHMARK(BM_BeginMoveOfATableAgainstGrabCalls)->UseManualTime();

BENCHMARK_MAIN();
