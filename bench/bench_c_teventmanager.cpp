// The event queue of the running package, each figure against a reference in the same rounds:
// - BM_UpdateItemEvents: one Update delivering 1,000 queued OnUpdate item events to the script
//   objects of 1,000 items, against 1,000 lua_pcall from C of the Lua function that the method
//   of the second case is (counter "x_pcall"). Arg 0: the items' class defines no method (the
//   gate alone); arg 1: the method returns true (the route, both gates and the kit's call).
//   "step_share" is the Update's part of the 30 ms step; "allocs_per_event" the heap
//   allocations of one delivery (an untimed round after the timed ones).
// - BM_PostFromFourThreads: 40,000 PostEvent calls from four threads at once, against the same
//   number from one thread (counter "x_one_thread": the cost of contention on the queue's
//   mutex); "ns_per_event" is one post of the four threads. Each round's posts are dropped
//   untimed.
#include "bench_renderer_world.h"
#include "benchallocations.h"
#include "c_teventmanager.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <lua.hpp>

#include <atomic>
#include <thread>
#include <vector>

namespace {
constexpr int kItems = 1000;
constexpr int kThreads = 4;
constexpr int kPostsPerThread = 10000;
constexpr double kStepMs = 30.0;
// The first of the benchmark's items; two blocks, one per class.
constexpr quint32 kFirst = C_TItem::ItemFirstLocal + 50000;

struct S_TItemEvents
{
    S_TItemEvents()
    {
        BenchRenderer::S_TWorld& world = BenchRenderer::World();
        L = BenchRenderer::PackageState();
        I_TPackageManager* packages = I_TPackageManager::Get();
        if (!L || !world.manager || !packages || !packages->IsPackageRunning()) return;
        if (luaL_dostring(L, "bench_calls = 0\n"
                             "function BenchHandled(self) bench_calls = bench_calls + 1 return true end\n"
                             "local gate = OLK.SynchObject.BenchGate\n"
                             "OLK.SynchObject.BenchHandled.OnUpdate = BenchHandled") != LUA_OK)
            qFatal("benchmark script failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
        for (int block = 0; block < 2; ++block)
            for (int i = 0; i < kItems; ++i) {
                auto* item = new C_TItem(world.manager, kFirst + quint32(block * kItems + i));
                item->SetType(C_TItem::TypeNone);
                item->SetClass(block == 0 ? QStringLiteral("BenchGate") : QStringLiteral("BenchHandled"));
                if (!world.manager->AddItem(item) || !item->GetSynchObject(true)) return;
            }
        // The objects' OnCreate.
        world.main->GetEventManager()->Update();
        ready = true;
    }
    int Calls()
    {
        lua_getglobal(L, "bench_calls");
        const int calls = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return calls;
    }

    lua_State* L = nullptr;
    bool ready = false;
};

S_TItemEvents& ItemEvents()
{
    static S_TItemEvents* s_setup = new S_TItemEvents();
    return *s_setup;
}

void BM_UpdateItemEvents(benchmark::State& state)
{
    S_TItemEvents& setup = ItemEvents();
    if (!setup.ready) {
        state.SkipWithError("no running package or items");
        return;
    }
    C_TEventManager* events = BenchRenderer::World().main->GetEventManager();
    const quint32 first = kFirst + quint32(state.range(0) * kItems);
    lua_State* L = setup.L;
    const int callsBefore = setup.Calls();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        // Queued untimed, as the step finds them.
        for (int i = 0; i < kItems; ++i) {
            TEvent event(TScriptEvent::OnUpdate);
            event.m_itemId = first + quint32(i);
            events->PostEvent(event);
        }
        times.Round(
            state, [&] { events->Update(); },
            [&] {
                for (int i = 0; i < kItems; ++i) {
                    lua_getglobal(L, "BenchHandled");
                    lua_pushnil(L);
                    if (lua_pcall(L, 1, 1, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
                    benchmark::DoNotOptimize(lua_toboolean(L, -1));
                    lua_pop(L, 1);
                }
            });
        lua_gc(L, LUA_GCSTEP, 0);
    }
    // The method's calls beyond the reference's own: 1,000 per round with the method, none without.
    state.counters["method_calls"] =
        double(setup.Calls() - callsBefore - int64_t(state.iterations()) * kItems) / double(state.iterations());
    state.counters["events"] = kItems;
    for (int i = 0; i < kItems; ++i) {
        TEvent event(TScriptEvent::OnUpdate);
        event.m_itemId = first + quint32(i);
        events->PostEvent(event);
    }
    state.counters["allocs_per_event"] = double(BenchAllocations::Count([&] { events->Update(); })) / kItems;
    times.SetRatio(state, "x_pcall");
    state.counters["ns_per_event"] = times.WorkPerOperation<std::nano>(state, kItems);
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / kStepMs;
}
BENCHMARK(BM_UpdateItemEvents)->Arg(0)->Arg(1)->UseManualTime();

// Posts `count` global events (OnUndo) from each of `threads` threads started together.
void PostFrom(C_TEventManager& events, int threads, int count)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> posting;
    for (int t = 0; t < threads; ++t)
        posting.emplace_back([&events, &ready, threads, count, t] {
            ++ready;
            while (ready.load() < threads) std::this_thread::yield();
            for (int i = 0; i < count; ++i) {
                TEvent event(TScriptEvent::OnUndo);
                event.m_value = t * count + i;
                events.PostEvent(event);
            }
        });
    for (std::thread& thread : posting) thread.join();
}

void BM_PostFromFourThreads(benchmark::State& state)
{
    BenchRenderer::World();
    I_TPackageManager* packages = I_TPackageManager::Get();
    if (!packages || !packages->IsPackageRunning()) {
        state.SkipWithError("no running package: posts would be dropped");
        return;
    }
    // An event manager of its own: nothing delivers its queue, which each round empties.
    C_TEventManager events;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state, [&] { events.Reset(); }, [&] { PostFrom(events, kThreads, kPostsPerThread); },
            [&] { PostFrom(events, 1, kThreads * kPostsPerThread); });
    }
    events.Reset();
    times.SetRatio(state, "x_one_thread");
    state.counters["ns_per_event"] = times.WorkPerOperation<std::nano>(state, kThreads * kPostsPerThread);
    state.counters["ns_per_event_one_thread"] = times.ReferencePerOperation<std::nano>(state, kThreads * kPostsPerThread);
    // One step's worth of posts at this rate, as a share of the step: 40,000 posts.
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / kStepMs;
}
BENCHMARK(BM_PostFromFourThreads)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
