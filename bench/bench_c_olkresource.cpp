// The resource wrappers made every frame, as a package that builds its Font or Bitmap inside
// its frame update does, in the running package's state, each against a reference measured
// in the same rounds, as a ratio:
// - BM_WrapperEveryFrame: 10,000 frames of one wrapper each (arg 0: Font("verdana", 12),
//   arg 1: Bitmap(id) of a named picture), against 10,000 GetResourceByName of the same
//   resource from a raw lua_CFunction ("x_lookup"). Each new wrapper replaces the earlier one
//   on its resource, which then belongs to the state until it closes: "bytes_held" is the
//   growth of the process's data segment over the rounds per frame (the wrappers the state
//   keeps, with the script values collected), "allocs" the allocations of one frame.
#include "benchallocations.h"
#include "bench_renderer_world.h"

#include <lua.hpp>

namespace {
constexpr int kFrames = 10000;

// The process's data segment in bytes (/proc/self/statm, sixth field in pages).
double DataBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    return fields.size() > 5 ? fields.at(5).toDouble() * 4096.0 : 0;
}

void RunOrDie(lua_State* L, const char* code)
{
    if (luaL_dostring(L, code) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
    lua_settop(L, 0);
}

// BenchLookup(name): [s] -> [n] the id of the resource created under the name, 0 for none.
int BenchLookup(lua_State* L)
{
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    C_TResourceManager* resources = BenchRenderer::World().resources;
    const C_TResource* resource =
        resources && name ? resources->GetResourceByName(QString::fromUtf8(name, int(length))) : nullptr;
    lua_pushinteger(L, resource ? lua_Integer(resource->GetID()) : 0);
    return 1;
}

const char kScripts[] = R"(
local font, bitmap, lookup = OLK.Font, OLK.Bitmap, BenchLookup
local picture = B_PICTURE
BENCH = {
  font = function(n) for i = 1, n do font('verdana', 12) end end,
  font_lookup = function(n) for i = 1, n do lookup('verdana_medium') end end,
  bitmap = function(n) for i = 1, n do bitmap(picture) end end,
  bitmap_lookup = function(n) for i = 1, n do lookup('bench_resource.png') end end,
}
return ''
)";

struct S_TSetup
{
    S_TSetup()
    {
        BenchRenderer::S_TWorld& world = BenchRenderer::World();
        L = BenchRenderer::PackageState();
        if (!L || !world.resources) return;
        QImage image(64, 32, QImage::Format_ARGB32);
        image.fill(QColor(250, 0, 250));
        const quint32 picture = world.resources->CreateLocalResourceFromImage(image, QStringLiteral("bench_resource.png"));
        if (!picture) return;
        lua_pushinteger(L, lua_Integer(picture));
        lua_setglobal(L, "B_PICTURE");
        lua_register(L, "BenchLookup", &BenchLookup);
        RunOrDie(L, kScripts);
        ready = true;
    }
    // BENCH[name](n)
    void Call(const char* name, int n)
    {
        lua_getglobal(L, "BENCH");
        lua_getfield(L, -1, name);
        lua_pushinteger(L, n);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }

    lua_State* L = nullptr;
    bool ready = false;
};

S_TSetup& Setup()
{
    static S_TSetup* s_setup = new S_TSetup();
    return *s_setup;
}

void BM_WrapperEveryFrame(benchmark::State& state)
{
    S_TSetup& setup = Setup();
    if (!setup.ready) {
        state.SkipWithError("no running package or no picture");
        return;
    }
    const bool font = state.range(0) == 0;
    const char* work = font ? "font" : "bitmap";
    const char* reference = font ? "font_lookup" : "bitmap_lookup";
    BenchSupport::S_TTimes times;
    long frames = 0;
    lua_gc(setup.L, LUA_GCCOLLECT, 0);
    const double before = DataBytes();
    for (auto _ : state) {
        times.Round(state, [&] { setup.Call(work, kFrames); }, [&] { setup.Call(reference, kFrames); }, kFrames);
        frames += kFrames;
        // The script values are garbage; the wrappers stay with the state.
        lua_gc(setup.L, LUA_GCCOLLECT, 0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    state.counters["ns_work"] = times.WorkPerOperation<std::nano>(state, kFrames);
    state.counters["ns_reference"] = times.ReferencePerOperation<std::nano>(state, kFrames);
    times.SetRatio(state, "x_lookup");
    if (frames) state.counters["bytes_held"] = (DataBytes() - before) / double(frames);
    state.counters["allocs"] = double(BenchAllocations::Count([&] { setup.Call(work, 100); })) / 100;
}
BENCHMARK(BM_WrapperEveryFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5);
}  // namespace

BENCHMARK_MAIN();
