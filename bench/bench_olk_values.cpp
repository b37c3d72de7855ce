// The script value classes as the hub registers them: bound calls on a real Point, its
// property path, list index syntax through the handler, and colours made by scripts. Each
// figure is a ratio against a reference measured in the same rounds.
#include "bench_olk_support.h"
#include "c_olkstringlist.h"
#include "c_tcolor.h"
#include "tscriptclasses.h"

#include <QPoint>

namespace {
// [userdata holding a QPoint*] -> [x]: the same read as Point:GetX without the kit.
int RawGetX(lua_State* L)
{
    const QPoint* point = *static_cast<QPoint**>(lua_touserdata(L, 1));
    lua_pushinteger(L, point->x());
    return 1;
}

OlkBench::C_TState& State()
{
    static OlkBench::C_TState* s_state = [] {
        auto* state = new OlkBench::C_TState();
        RegisterScriptClasses();
        static QPoint s_raw(3, 4);
        *static_cast<QPoint**>(lua_newuserdata(state->L(), sizeof(QPoint*))) = &s_raw;
        lua_setglobal(state->L(), "raw");
        lua_register(state->L(), "RawGetX", RawGetX);
        state->Run(
            "p = OLK.Point(); p:SetX(3)\n"
            "l = OLK.StringList() for i = 1, 16 do l:append('e' .. i) end\n"
            "function BoundGetX(n) local s = 0 for i = 1, n do s = s + p:GetX() end return s end\n"
            "function RawGetXLoop(n) local f, r, s = RawGetX, raw, 0 for i = 1, n do s = s + f(r) end return s end\n"
            "function PropertyX(n) local s = 0 for i = 1, n do s = s + p.x end return s end\n"
            "function IndexSyntax(n) local e for i = 1, n do e = l[i % 16 + 1] end return e end\n"
            "function AtMember(n) local e for i = 1, n do e = l:at(i % 16) end return e end\n"
            "function MakeColours(n) for i = 1, n do local c = OLK.Color(1, 2, 3, 4) end collectgarbage() end\n");
        return state;
    }();
    return *s_state;
}

void BM_PointGetX(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "BoundGetX", "RawGetXLoop", "x_raw");
}

// The "Get"+key path is not cached: each read builds the getter's name.
void BM_PointPropertyX(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "PropertyX", "BoundGetX", "x_method");
}

void BM_StringListIndex(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "IndexSyntax", "AtMember", "x_at");
}

void BM_ColoursFromScript(benchmark::State& state)
{
    OlkBench::C_TState& lua = State();
    constexpr int kColours = 100000;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { lua.Call("MakeColours", kColours); },
            [&] {
                for (int i = 0; i < kColours; ++i) {
                    C_TColor* colour = OLK::New<C_TColor>(1, 2, 3, 4);
                    benchmark::DoNotOptimize(colour);
                    OLK::Delete(colour);
                }
            });
    }
    // An iteration is one round of kColours; the rate counts colours.
    state.SetItemsProcessed(int64_t(state.iterations()) * kColours);
    times.SetRatio(state, "x_cpp");
}
}  // namespace

// Fixed rounds of 1000 calls each keep the run short.
BENCHMARK(BM_PointGetX)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_PointPropertyX)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_StringListIndex)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_ColoursFromScript)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
