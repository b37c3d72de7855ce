// Kit objects in Lua, against references in the same rounds: counter "x_first" = pushing an
// object pushed before (the weak-table hit) / a first push, "x_cpp" = making and collecting
// 100,000 colours from a script / making and deleting them in C++.
#include "bench_olk_support.h"

#include <QColor>

namespace {
class C_TBenchColor : public QColor
{
public:
    C_TBenchColor(int red, int green, int blue, int alpha) : QColor(red, green, blue, alpha) {}
};
}  // namespace
OLK_TYPE_NAME(C_TBenchColor, "class C_TBenchColor")

namespace {
void BM_PushAgain(benchmark::State& state)
{
    OlkBench::C_TState lua;
    lua_State* L = lua.L();
    OLK::ref_ptr<OLK::Table> pushed(OLK::New<OLK::Table>());
    pushed->push(L);  // kept on the stack: its representation stays alive
    constexpr int kPushes = 1000;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kPushes; ++i) {
                    pushed->push(L);
                    lua_pop(L, 1);
                }
            },
            [&] {
                for (int i = 0; i < kPushes; ++i) {
                    OLK::Table* fresh = OLK::New<OLK::Table>();
                    fresh->push(L);
                    lua_pop(L, 1);
                }
                lua_gc(L, LUA_GCCOLLECT, 0);
            });
    }
    OlkBench::Report(state, times, "x_first", kPushes);
}

void BM_ColoursFromScript(benchmark::State& state)
{
    OLK::Class<C_TBenchColor>("BenchColor").constructor<int, int, int, int>().set("GetRed", &QColor::red);
    OlkBench::C_TState lua;
    lua.Run("function MakeColours(n) for i = 1, n do local c = OLK.BenchColor(1, 2, 3, 4) end collectgarbage() end");
    constexpr int kColours = 100000;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { lua.Call("MakeColours", kColours); },
            [&] {
                for (int i = 0; i < kColours; ++i) {
                    C_TBenchColor* colour = OLK::New<C_TBenchColor>(1, 2, 3, 4);
                    benchmark::DoNotOptimize(colour);
                    OLK::Delete(colour);
                }
            });
    }
    OlkBench::Report(state, times, "x_cpp", kColours);
}
}  // namespace

BENCHMARK(BM_PushAgain)->UseManualTime();
BENCHMARK(BM_ColoursFromScript)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
