// A panel wrapper's common method from a script against the least the same read costs: counter
// "x_raw" = "GetWidth" of a login panel's wrapper / a raw lua_CFunction that reads the same
// panel's width from a userdata holding it. 1,000 calls per round, from a Lua loop.
#include "bench_olk_support.h"
#include "c_tguiloginpanel.h"
#include "c_tloginpanel.h"
#include "tscriptclasses.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {
// [userdata holding a QWidget*] -> [its width]
int RawGetWidth(lua_State* L)
{
    const QWidget* widget = *static_cast<QWidget**>(lua_touserdata(L, 1));
    lua_pushinteger(L, widget->width());
    return 1;
}

OlkBench::C_TState& State()
{
    static OlkBench::C_TState* s_state = [] {
        static QTemporaryDir s_home;
        BenchSupport::StartApplication<QApplication>(s_home.path());
        auto* state = new OlkBench::C_TState();
        RegisterScriptClasses();
        // The window's login panel as the wrapper sees it: a panel of its own size, no window.
        static C_TLoginPanel* s_panel = new C_TLoginPanel(nullptr, nullptr);
        s_panel->resize(320, 240);
        static C_TGUILoginPanel* s_wrapper = new C_TGUILoginPanel(s_panel);
        lua_State* L = state->L();
        OLK::Private::Type<C_TGUILoginPanel*>::push(L, s_wrapper);
        lua_setglobal(L, "lp");
        *static_cast<QWidget**>(lua_newuserdata(L, sizeof(QWidget*))) = s_panel;
        lua_setglobal(L, "raw");
        lua_register(L, "RawGetWidth", RawGetWidth);
        state->Run(
            "function WrapperGetWidth(n) local s = 0 for i = 1, n do s = s + lp:GetWidth() end return s end\n"
            "function RawGetWidthLoop(n) local f, r, s = RawGetWidth, raw, 0 for i = 1, n do s = s + f(r) end return s end\n");
        return state;
    }();
    return *s_state;
}

void BM_WrapperGetWidth(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "WrapperGetWidth", "RawGetWidthLoop", "x_raw");
}
}  // namespace

BENCHMARK(BM_WrapperGetWidth)->UseManualTime();

BENCHMARK_MAIN();
