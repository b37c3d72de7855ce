// Native calls into script methods, against references in the same rounds: counter
// "x_pcall" = CallScriptEvent / lua_pcall of the same function from C with the same
// arguments, "x_log" = a missing method / its log line alone.
#include "bench_olk_support.h"
#include "tlog.h"
#include "tluacallstack.h"

namespace {
// Empty on purpose: CallScriptEvent comes from the base, so the class adds no work of its own to
// the timings.
class C_TBenchHybrid : public OLK::Hybrid<C_TBenchHybrid>
{
};
}  // namespace
OLK_TYPE_NAME(C_TBenchHybrid, "class C_TBenchHybrid")

namespace {
// One Lua state with a script-made object and a plain Lua function of the same body, so the two
// sides differ in the route to the function and not in what it does.
struct S_TFixture
{
    OlkBench::C_TState lua;
    C_TBenchHybrid* object = nullptr;
    // Registry reference to the global OnEvent, LUA_NOREF until the constructor takes it.
    int function = LUA_NOREF;

    S_TFixture()
    {
        // Has to come before the script below, which looks up OLK.BenchHybrid.
        OLK::Class<C_TBenchHybrid, OLK::Instance::NoCopyNoDestroy>("BenchHybrid").constructor().hybrid();
        lua.Run("local S = OLK.BenchHybrid.Sub\n"
                "function S:OnEvent(a, b, c) return true end\n"
                "h = S()\n"
                "function OnEvent(self, a, b, c) return true end");
        lua_getglobal(lua.L(), "h");
        OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TBenchHybrid>());
        const void* pointer = nullptr;
        // The instance h is on top of the stack here, hence index -1.
        classInfo->getConstPtr(lua.L(), -1, pointer);
        object = const_cast<C_TBenchHybrid*>(static_cast<const C_TBenchHybrid*>(pointer));
        lua_getglobal(lua.L(), "OnEvent");
        // luaL_ref pops the function, and Pcall then fetches it by integer key instead of looking
        // up a global name in each call.
        function = luaL_ref(lua.L(), LUA_REGISTRYINDEX);
        lua_settop(lua.L(), 0);
    }

    // The reference: the same function called from C with a pointer instance and arguments.
    template <class... A>
    bool Pcall(const A&... arguments)
    {
        lua_State* L = lua.L();
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TBenchHybrid>())->pushPtr(L, object);
        (OLK::Private::Type<A>::push(L, arguments), ...);
        // The instance counts as an argument too: for 7, 0.5f and a text, sizeof...(A) is 3 and 4
        // values are passed. Exactly one result is asked for, so index -1 below is that result.
        lua_pcall(L, int(sizeof...(A)) + 1, 1, 0);
        const bool result = lua_toboolean(L, -1);
        lua_settop(L, top);
        return result;
    }
};

// Built on first use and never deleted, so the benchmarks share one Lua state, and its heap
// carries over from one to the next.
S_TFixture& Fixture()
{
    static S_TFixture* s_fixture = new S_TFixture();
    return *s_fixture;
}

template <class... A>
void CompareWithPcall(benchmark::State& state, const A&... arguments)
{
    S_TFixture& fixture = Fixture();
    BenchSupport::S_TTimes times;
    constexpr int kCalls = 200;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(fixture.object->CallScriptEvent("OnEvent", arguments...));
            },
            [&] {
                for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(fixture.Pcall(arguments...));
            });
        // Stands outside both callables: the collector gets a step on the garbage of the round
        // without that step being part of either side.
        lua_gc(fixture.lua.L(), LUA_GCSTEP, 0);
    }
    OlkBench::Report(state, times, "x_pcall", kCalls);
}

void BM_CallScriptEventNoArgument(benchmark::State& state)
{
    CompareWithPcall(state);
}
void BM_CallScriptEventOneArgument(benchmark::State& state)
{
    CompareWithPcall(state, 7);
}
void BM_CallScriptEventThreeArguments(benchmark::State& state)
{
    // An int, a float and a QString, so each call goes through three different push conversions.
    CompareWithPcall(state, 7, 0.5f, QStringLiteral("text"));
}

void BM_CallScriptEventMissing(benchmark::State& state)
{
    S_TFixture& fixture = Fixture();
    // One miss ahead of the rounds, so that work done only the first time stays out of them.
    fixture.object->CallScriptEvent("OnMissing");
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { benchmark::DoNotOptimize(fixture.object->CallScriptEvent("OnMissing")); },
            [&] { TLOG_ERROR(QStringLiteral("Invalid method ") + QStringLiteral("OnMissing") + LuaCallStackText(fixture.lua.L())); });
    }
    OlkBench::Report(state, times, "x_log", 1);
}

// 100,000 calls, each making a new userdata for the object, and the collection of them all,
// against the same number of lua_pcall with a new userdata each and the same collection.
void BM_CallScriptEventMemory(benchmark::State& state)
{
    S_TFixture& fixture = Fixture();
    constexpr int kCalls = 100000;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kCalls; ++i) fixture.object->CallScriptEvent("OnEvent");
                // The full collection belongs to the measured work, and it also leaves the
                // reference a heap without this side's garbage.
                lua_gc(fixture.lua.L(), LUA_GCCOLLECT, 0);
            },
            [&] {
                for (int i = 0; i < kCalls; ++i) fixture.Pcall();
                lua_gc(fixture.lua.L(), LUA_GCCOLLECT, 0);
            });
    }
    // LUA_GCCOUNT is in KiB. It is read after the last round's full collection, so it shows what
    // stays reachable, not garbage.
    state.counters["kb_after"] = double(lua_gc(fixture.lua.L(), LUA_GCCOUNT, 0));
    OlkBench::Report(state, times, "x_pcall", kCalls);
}
}  // namespace

BENCHMARK(BM_CallScriptEventNoArgument)->UseManualTime();
BENCHMARK(BM_CallScriptEventOneArgument)->UseManualTime();
BENCHMARK(BM_CallScriptEventThreeArguments)->UseManualTime();
BENCHMARK(BM_CallScriptEventMissing)->UseManualTime();
// Fixed at 5 iterations, since each makes 200,000 calls and two full collections.
BENCHMARK(BM_CallScriptEventMemory)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
