#pragma once
// What the binding kit's benchmarks share: a Lua state made as the script host makes it, and
// Lua loops compiled once and run from native code.
#include "benchallocations.h"
#include "benchsupport.h"
#include "slb.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <lua.hpp>

namespace OlkBench {
// The application and a home for the log, once per program; a program whose benchmarks need
// widgets starts its own QApplication first.
inline void StartOnce()
{
    static QTemporaryDir* s_home = nullptr;
    if (s_home || QCoreApplication::instance()) return;
    s_home = new QTemporaryDir();
    BenchSupport::StartApplication<QCoreApplication>(s_home->path());
}

class C_TState
{
public:
    C_TState()
    {
        StartOnce();
        m_L = luaL_newstate();
        OLK::Manager::getInstance()->registerInLua(m_L);
        static const luaL_Reg kLibraries[] = {{"_G", luaopen_base}, {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
                                              {LUA_TABLIBNAME, luaopen_table}, {LUA_LOADLIBNAME, luaopen_package},
                                              {LUA_COLIBNAME, luaopen_coroutine}};
        for (const luaL_Reg& library : kLibraries) {
            luaL_requiref(m_L, library.name, library.func, 1);
            lua_pop(m_L, 1);
        }
    }
    ~C_TState() { lua_close(m_L); }
    C_TState(const C_TState&) = delete;
    C_TState& operator=(const C_TState&) = delete;

    lua_State* L() const { return m_L; }

    // Runs a chunk; aborts the benchmark program on an error, which would make the figures lie.
    void Run(const char* code)
    {
        if (luaL_dostring(m_L, code) != LUA_OK) {
            qFatal("benchmark script failed: %s", lua_tostring(m_L, -1));
        }
        lua_settop(m_L, 0);
    }

    // The global function name called with n as its argument.
    void Call(const char* name, int n)
    {
        lua_getglobal(m_L, name);
        lua_pushinteger(m_L, n);
        if (lua_pcall(m_L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(m_L, -1));
    }

private:
    lua_State* m_L;
};

// Reports the work's and the reference's time per call ("ns_work", "ns_reference") and their
// ratio in the named counter; a round's time is that of its whole batch of calls.
inline void Report(benchmark::State& state, const BenchSupport::S_TTimes& times, const char* counter, int callsPerRound)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * callsPerRound);
    state.counters["ns_work"] = times.WorkPerOperation<std::nano>(state, callsPerRound);
    state.counters["ns_reference"] = times.ReferencePerOperation<std::nano>(state, callsPerRound);
    times.SetRatio(state, counter);
}

// Runs two global Lua loops of n calls each, work and reference, in the same rounds;
// "allocs" is the heap allocations (Lua's own included) of one work call.
inline void CompareLoops(benchmark::State& state, C_TState& lua, const char* work, const char* reference, const char* counter,
                         int calls = 1000)
{
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { lua.Call(work, calls); }, [&] { lua.Call(reference, calls); });
    Report(state, times, counter, calls);
    state.counters["allocs"] = double(BenchAllocations::Count([&] { lua.Call(work, calls); })) / calls;
}
}  // namespace OlkBench
