// The scripts' History through the binding: StartChangeObject + EndChangeObject on one item
// of 50 properties (a drag as a package records it), against the two item copies the history
// takes for it (CloneSynchItem twice, natively): "x_clones" is the binding's and the
// announcements' overhead per drag. The events the recording posts are delivered between
// rounds, untimed.
#include "bench_olk_support.h"
#include "bench_renderer_world.h"
#include "c_teventmanager.h"
#include "c_tsynchitem.h"
#include "i_tproperty.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

namespace {
constexpr quint32 kItem = C_TItem::ItemFirstLocal + 500u;

lua_State* State()
{
    BenchRenderer::World();
    return BenchRenderer::PackageState();
}

C_TItem* ItemOnce()
{
    static C_TItem* s_item = nullptr;
    if (s_item) return s_item;
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    s_item = new C_TItem(world.manager, kItem);
    s_item->SetType(C_TItem::TypeSprite);
    s_item->SetClass(s_item->GetTypeName());
    // On the table: an item without a parent leaves the manager.
    s_item->SetParentID(C_TItem::ItemSceneFirst + BenchRenderer::kScene);
    if (!world.manager->AddItem(s_item)) qFatal("the benchmark item is not the manager's");
    for (quint16 p = 0; p < 50; ++p) {
        C_TProperty* property = s_item->CreateProperty(quint16(5096 + p), I_TProperty::TLong, 1, false);
        if (property) property->SetLong(0, p, true);
    }
    if (!s_item->GetSynchObject(true)) qFatal("no script object for the benchmark item");
    const QByteArray code = "h = OLK.History(); o = T_Item_" + QByteArray::number(kItem) +
                            "\nfunction drag(n) for i = 1, n do h:StartChangeObject(o); h:EndChangeObject(o) end end";
    lua_State* L = State();
    if (luaL_dostring(L, code.constData()) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
    // The drag must reach the item: an object the history refuses would measure nothing.
    if (luaL_dostring(L, "h:Clear() drag(1) return h:CanUndo()") != LUA_OK || !lua_toboolean(L, -1))
        qFatal("the benchmark's drag records nothing");
    lua_settop(L, 0);
    return s_item;
}

void BM_HistoryDrag(benchmark::State& state)
{
    C_TItem* item = ItemOnce();
    lua_State* L = State();
    C_TEventManager* events = BenchRenderer::World().main->GetEventManager();
    constexpr int kCalls = 100;
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.RoundFrom(
            state, [&] { if (events) events->Update(); },
            [&] {
                lua_getglobal(L, "drag");
                lua_pushinteger(L, kCalls);
                if (lua_pcall(L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
            },
            [&] {
                for (int i = 0; i < kCalls; ++i) {
                    C_TSynchItem* before = item->CloneSynchItem();
                    C_TSynchItem* after = item->CloneSynchItem();
                    benchmark::DoNotOptimize(after);
                    delete before;
                    delete after;
                }
            },
            kCalls);
    times.SetRatio(state, "x_clones");
    state.counters["drag_us"] = times.WorkPerOperation<std::micro>(state, kCalls);
}
}  // namespace

BENCHMARK(BM_HistoryDrag)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
