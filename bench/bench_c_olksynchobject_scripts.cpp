// The script objects in the running package's state, each figure against a reference in the
// same rounds:
// - BM_DispatchMouseMove: 1,000 DispatchEvent calls of a MouseMove for one item, against
//   1,000 lua_pcall from C of the Lua function that the method of the second case is (counter
//   "x_pcall"). Arg 0: the item's class defines no MouseMove (the first gate alone); arg 1: it
//   does and answers true (both gates and the kit's call). "step_share" is the 1,000
//   dispatches' part of the 30 ms step.
// - BM_CreateSynchObject: CreateSynchObject for 10,000 items of class "Counter" as they
//   arrive (one generated chunk checked, compiled and run per item), against
//   OLK.SynchObject.Counter(id, true) called in one Lua loop over the same items, made afresh
//   (counter "x_lua_loop"). The rounds' items, objects, globals and queued events are cleared
//   untimed.
#include "bench_renderer_world.h"
#include "c_olksynchobject.h"
#include "c_teventmanager.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <lua.hpp>

namespace {
constexpr int kDispatches = 1000;
constexpr int kArrivals = 10000;
constexpr double kStepMs = 30.0;
// The dispatch items (one per class), then the arriving items.
constexpr quint32 kGateItem = C_TItem::ItemFirstLocal + 100000;
constexpr quint32 kHandledItem = kGateItem + 1;
constexpr quint32 kFirstArrival = C_TItem::ItemFirstLocal + 200000;

void RunOrDie(lua_State* L, const char* code)
{
    if (luaL_dostring(L, code) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
    lua_settop(L, 0);
}

struct S_TScripts
{
    S_TScripts()
    {
        BenchRenderer::S_TWorld& world = BenchRenderer::World();
        L = BenchRenderer::PackageState();
        I_TPackageManager* packages = I_TPackageManager::Get();
        if (!L || !world.manager || !packages || !packages->IsPackageRunning()) return;
        events = world.main->GetEventManager();
        RunOrDie(L, "bench_moves = 0\n"
                    "function BenchMove(self, x, y) bench_moves = bench_moves + 1 return true end\n"
                    "local gate = OLK.SynchObject.BenchMoveGate\n"
                    "OLK.SynchObject.BenchMoveHandled.MouseMove = BenchMove\n"
                    "local counter = OLK.SynchObject.Counter\n"
                    "function BenchConstruct(first, n) local c = OLK.SynchObject.Counter "
                    "for id = first, first + n - 1 do c(id, true) end end\n"
                    "function BenchForget() for k in pairs(_G) do "
                    "if type(k) == 'string' and k:sub(1, 7) == 'T_Item_' then _G[k] = nil end end end\n");
        const QString classes[] = {QStringLiteral("BenchMoveGate"), QStringLiteral("BenchMoveHandled")};
        for (quint32 id : {kGateItem, kHandledItem}) {
            auto* item = new C_TItem(world.manager, id);
            item->SetClass(classes[id - kGateItem]);
            if (!world.manager->AddItem(item) || !item->GetSynchObject(true)) return;
        }
        // The objects' OnCreate.
        events->Update();
        ready = true;
    }

    int Moves()
    {
        lua_getglobal(L, "bench_moves");
        const int moves = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return moves;
    }

    // The arriving items gone with their objects, globals and queued events, and made again
    // without a script object, as a record leaves them; false when one was not made.
    bool FreshArrivals()
    {
        C_TItemManager* items = BenchRenderer::World().manager;
        events->Update();
        for (quint32 id = kFirstArrival; id < kFirstArrival + kArrivals; ++id)
            if (items->ItemExists(id)) items->DeleteItem(id);
        items->ProcessPendingItems(false);
        RunOrDie(L, "BenchForget()");
        lua_gc(L, LUA_GCCOLLECT, 0);
        arrivals.clear();
        for (quint32 id = kFirstArrival; id < kFirstArrival + kArrivals; ++id) {
            auto* item = new C_TItem(items, id);
            // After the addition, which would make the object of an item that has a class.
            if (!items->AddItem(item) || !item->SetClass(QStringLiteral("Counter"))) return false;
            arrivals.push_back(item);
        }
        return true;
    }

    lua_State* L = nullptr;
    C_TEventManager* events = nullptr;
    std::vector<C_TItem*> arrivals;
    bool ready = false;
};

S_TScripts& Scripts()
{
    static S_TScripts* s_setup = new S_TScripts();
    return *s_setup;
}

void BM_DispatchMouseMove(benchmark::State& state)
{
    S_TScripts& setup = Scripts();
    if (!setup.ready) {
        state.SkipWithError("no running package or items");
        return;
    }
    TEvent move(TScriptEvent::MouseMove);
    move.m_itemId = state.range(0) == 0 ? kGateItem : kHandledItem;
    move.m_x = 12.5;
    move.m_y = -3.25;
    lua_State* L = setup.L;
    const int movesBefore = setup.Moves();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kDispatches; ++i) benchmark::DoNotOptimize(setup.events->DispatchEvent(move));
            },
            [&] {
                for (int i = 0; i < kDispatches; ++i) {
                    lua_getglobal(L, "BenchMove");
                    lua_pushnil(L);
                    lua_pushnumber(L, 12.5);
                    lua_pushnumber(L, -3.25);
                    if (lua_pcall(L, 3, 1, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
                    benchmark::DoNotOptimize(lua_toboolean(L, -1));
                    lua_pop(L, 1);
                }
            });
        lua_gc(L, LUA_GCSTEP, 0);
    }
    // The method's calls beyond the reference's own: 1,000 per round with the method, none without.
    state.counters["method_calls"] =
        double(setup.Moves() - movesBefore - int64_t(state.iterations()) * kDispatches) / double(state.iterations());
    times.SetRatio(state, "x_pcall");
    state.counters["ns_per_event"] = times.WorkPerOperation<std::nano>(state, kDispatches);
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / kStepMs;
}
BENCHMARK(BM_DispatchMouseMove)->Arg(0)->Arg(1)->UseManualTime();

void BM_CreateSynchObject(benchmark::State& state)
{
    S_TScripts& setup = Scripts();
    if (!setup.ready) {
        state.SkipWithError("no running package or items");
        return;
    }
    bool made = true;
    int objects = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state, [&] { made = setup.FreshArrivals() && made; },
            [&] {
                for (C_TItem* item : setup.arrivals) objects += C_OLKSynchObject::CreateSynchObject(item) ? 1 : 0;
            },
            [&] {
                lua_getglobal(setup.L, "BenchConstruct");
                lua_pushinteger(setup.L, lua_Integer(kFirstArrival));
                lua_pushinteger(setup.L, kArrivals);
                if (lua_pcall(setup.L, 2, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(setup.L, -1));
            });
    }
    if (!made) state.SkipWithError("an arriving item was not made");
    setup.FreshArrivals();
    // Every chunk made its object.
    state.counters["objects_per_round"] = double(objects) / double(state.iterations());
    times.SetRatio(state, "x_lua_loop");
    state.counters["us_per_item"] = times.WorkPerOperation<std::micro>(state, kArrivals);
    state.counters["us_per_item_lua_loop"] = times.ReferencePerOperation<std::micro>(state, kArrivals);
}
BENCHMARK(BM_CreateSynchObject)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
