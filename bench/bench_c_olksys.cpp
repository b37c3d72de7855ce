// The Sys script functions in the running package's state, each figure against a reference in
// the same rounds:
// - BM_SysNew: OLK.Sys.New("Sprite", false) for 1,000 objects (one chunk built, compiled and
//   run per object), against the chunk's three lines run from one script loop for 1,000
//   objects (counter "x_script_lines"). The rounds' items are deleted untimed.
// - BM_FileExists: OLK.Sys.FileExists of a file of a disk folder, 1,000 calls from a script
//   loop, against QFileInfo::exists of the same full path (counter "x_qfileinfo").
// - BM_DeployTxt: OLK.Sys.DeployTxt of a 1 MB text of 16,384 lines, against QFile::readAll
//   of the same file (counter "x_readall").
#include "bench_renderer_world.h"
#include "benchsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <lua.hpp>

namespace {
constexpr int kObjects = 1000;
constexpr int kLookups = 1000;

void RunOrDie(lua_State* L, const char* code)
{
    if (luaL_dostring(L, code) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
    lua_settop(L, 0);
}

struct S_TSys
{
    S_TSys()
    {
        BenchRenderer::S_TWorld& world = BenchRenderer::World();
        L = BenchRenderer::PackageState();
        if (!L || !world.manager || !world.resources || !folder.isValid()) return;
        QFile small(folder.path() + QStringLiteral("/b.txt"));
        if (!small.open(QIODevice::WriteOnly)) return;
        small.write("b\n");
        small.close();
        QFile big(folder.path() + QStringLiteral("/big.txt"));
        if (!big.open(QIODevice::WriteOnly)) return;
        const QByteArray line = QByteArray(62, 'x') + "\r\n";
        for (int i = 0; i < 16384; ++i) big.write(line);
        big.close();
        RunOrDie(L, "bench_made = {}\n"
                    "function BenchSysNew(n) for i = 1, n do bench_made[#bench_made + 1] = OLK.Sys.New('Sprite', false):GetID() end end\n"
                    "function BenchLines(n) for i = 1, n do local o = OLK.Sprite(0, false) o:CreateGlobal() "
                    "o:SetClass('Sprite') bench_made[#bench_made + 1] = o:GetID() end end\n"
                    "function BenchExists(n) local f = OLK.Sys.FileExists local r for i = 1, n do r = f('b.txt') end return r end\n"
                    "function BenchDeploy() return #OLK.Sys.DeployTxt('big.txt') end\n");
        ready = true;
    }

    void Call(const char* function, int argument)
    {
        lua_getglobal(L, function);
        lua_pushinteger(L, argument);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
        benchmark::DoNotOptimize(lua_toboolean(L, -1));
        lua_pop(L, 1);
    }

    // The items the rounds made, gone with their objects.
    void Forget()
    {
        C_TItemManager* items = BenchRenderer::World().manager;
        lua_getglobal(L, "bench_made");
        const int count = int(lua_rawlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            const quint32 id = quint32(lua_tointeger(L, -1));
            lua_pop(L, 1);
            if (items->ItemExists(id)) items->DeleteItem(id);
        }
        lua_settop(L, 0);
        items->ProcessPendingItems(false);
        RunOrDie(L, "bench_made = {}");
        lua_gc(L, LUA_GCCOLLECT, 0);
    }

    // The resource folder the functions read, the disk folder while a round runs.
    void UseFolder() { BenchRenderer::World().resources->SetPackagePath(folder.path() + QLatin1Char('/')); }

    QTemporaryDir folder;
    lua_State* L = nullptr;
    bool ready = false;
};

S_TSys& Sys()
{
    static S_TSys* s_setup = new S_TSys();
    return *s_setup;
}

void BM_SysNew(benchmark::State& state)
{
    S_TSys& setup = Sys();
    if (!setup.ready) {
        state.SkipWithError("no running package");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.RoundFrom(
            state, [&] { setup.Forget(); }, [&] { setup.Call("BenchSysNew", kObjects); },
            [&] { setup.Call("BenchLines", kObjects); });
    setup.Forget();
    times.SetRatio(state, "x_script_lines");
    state.counters["us_per_object"] = times.WorkPerOperation<std::micro>(state, kObjects);
}
BENCHMARK(BM_SysNew)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FileExists(benchmark::State& state)
{
    S_TSys& setup = Sys();
    if (!setup.ready) {
        state.SkipWithError("no running package");
        return;
    }
    setup.UseFolder();
    const QString full = setup.folder.path() + QStringLiteral("/b.txt");
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { setup.Call("BenchExists", kLookups); },
            [&] {
                for (int i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(QFileInfo::exists(full));
            });
    times.SetRatio(state, "x_qfileinfo");
    state.counters["us_per_call"] = times.WorkPerOperation<std::micro>(state, kLookups);
}
BENCHMARK(BM_FileExists)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DeployTxt(benchmark::State& state)
{
    S_TSys& setup = Sys();
    if (!setup.ready) {
        state.SkipWithError("no running package");
        return;
    }
    setup.UseFolder();
    const QString full = setup.folder.path() + QStringLiteral("/big.txt");
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { setup.Call("BenchDeploy", 0); },
            [&] {
                QFile file(full);
                if (file.open(QIODevice::ReadOnly)) benchmark::DoNotOptimize(file.readAll().size());
            });
    times.SetRatio(state, "x_readall");
}
BENCHMARK(BM_DeployTxt)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
