// A registered global through its frame (debug call line test, count test, body), each against
// a reference in the same rounds: counter "x_raw" = a global with debug mode off / a raw
// lua_CFunction that returns 0, "x_debug_off" = the same global with debug mode on (its
// "CALL to" line built and logged) / with debug mode off.
#include "benchsupport.h"
#include "c_tluabridge.h"
#include "tscriptglobals.h"

#include <QApplication>
#include <QTemporaryDir>
#include <lua.hpp>

namespace {
constexpr int kCallsPerRound = 1000;

// [any] -> []
int RawZero(lua_State*)
{
    return 0;
}

class C_TGlobalsBenchState
{
public:
    C_TGlobalsBenchState()
    {
        static QTemporaryDir* s_home = new QTemporaryDir();
        static QApplication* s_application = BenchSupport::StartApplication<QApplication>(s_home->path());
        Q_UNUSED(s_application);
        m_L = luaL_newstate();
        luaL_openlibs(m_L);
        RegisterScriptGlobals(m_L);
        SetScriptConstants(m_L);
        lua_register(m_L, "RawZero", RawZero);
        // TSetFading takes exactly three arguments; without an item manager here its body
        // finds no item 5 and returns at once, so the figure is the frame's.
        Run("function GlobalLoop(n) local f = TSetFading for i = 1, n do f(5, 0.5, 1) end end\n"
            "function RawLoop(n) local f = RawZero for i = 1, n do f(5, 0.5, 1) end end\n");
    }
    ~C_TGlobalsBenchState() { lua_close(m_L); }
    C_TGlobalsBenchState(const C_TGlobalsBenchState&) = delete;
    C_TGlobalsBenchState& operator=(const C_TGlobalsBenchState&) = delete;

    void Run(const char* code)
    {
        if (luaL_dostring(m_L, code) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(m_L, -1));
        lua_settop(m_L, 0);
    }

    void Call(const char* loop, int n)
    {
        lua_getglobal(m_L, loop);
        lua_pushinteger(m_L, n);
        if (lua_pcall(m_L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(m_L, -1));
    }

private:
    lua_State* m_L;
};

C_TGlobalsBenchState& State()
{
    static C_TGlobalsBenchState* s_state = new C_TGlobalsBenchState();
    return *s_state;
}

void Report(benchmark::State& state, const BenchSupport::S_TTimes& times, const char* counter)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerRound);
    state.counters["ns_work"] = times.WorkPerOperation<std::nano>(state, kCallsPerRound);
    state.counters["ns_reference"] = times.ReferencePerOperation<std::nano>(state, kCallsPerRound);
    times.SetRatio(state, counter);
}

void BM_GlobalFrameAgainstRawFunction(benchmark::State& state)
{
    C_TGlobalsBenchState& lua = State();
    C_TLUABridge::s_scriptDebugMode = false;
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { lua.Call("GlobalLoop", kCallsPerRound); }, [&] { lua.Call("RawLoop", kCallsPerRound); });
    Report(state, times, "x_raw");
}

void BM_GlobalFrameDebugOnAgainstOff(benchmark::State& state)
{
    C_TGlobalsBenchState& lua = State();
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state,
            [&] {
                C_TLUABridge::s_scriptDebugMode = true;
                lua.Call("GlobalLoop", kCallsPerRound);
            },
            [&] {
                C_TLUABridge::s_scriptDebugMode = false;
                lua.Call("GlobalLoop", kCallsPerRound);
            });
    C_TLUABridge::s_scriptDebugMode = false;
    Report(state, times, "x_debug_off");
}
}  // namespace

BENCHMARK(BM_GlobalFrameAgainstRawFunction)->UseManualTime();
BENCHMARK(BM_GlobalFrameDebugOnAgainstOff)->UseManualTime();

BENCHMARK_MAIN();
