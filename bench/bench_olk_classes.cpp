// The table view's application classes through the script, each against a reference in the
// same rounds; "step_share" is one call's part of the 30 ms update step.
// - "FindObject" and "FindNObjects" (count 1, 10, -1) at the widget's middle over 1,000 and
//   10,000 stacked pictures in scene 15, against the display's FindObjectAt / FindNObjectsAt
//   called natively with the same arguments ("x_native": the conversions, the pushes and the
//   new list); "first_us" is the first search, which makes the found items' script objects.
// - m[16] through the scene map's index handler, and m[16]:GetID(), against r:GetWidth().
// - Input():GetKeyModifier() against a raw lua_CFunction that returns the same int.
// - A key click that fires a shortcut against one that fires none, then the same after 10,000
//   shortcuts were made and collected: "actions" is the widget's action count then, "kib" the
//   resident memory those switched-off actions added.
#include "bench_olk_support.h"
#include "bench_renderer_world.h"
#include "c_olkshortcut.h"
#include "c_tinput.h"
#include "c_trendererdisplay.h"
#include "c_tsceneobjectimage.h"

#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <QFile>

#include <chrono>
#include <vector>

namespace {
constexpr double kStepUs = 30000;

// The process's resident memory in KiB (/proc/self/status); 0 when it cannot be read.
double ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}
constexpr int kX = BenchRenderer::kWidth / 2;
constexpr int kY = BenchRenderer::kHeight / 2;

lua_State* State()
{
    BenchRenderer::World();
    return BenchRenderer::PackageState();
}

void Run(const char* code)
{
    lua_State* L = State();
    if (!L || luaL_dostring(L, code) != LUA_OK) qFatal("benchmark script failed: %s", L ? lua_tostring(L, -1) : "no state");
    lua_settop(L, 0);
}

void Call(const char* name, int n)
{
    lua_State* L = State();
    lua_getglobal(L, name);
    lua_pushinteger(L, n);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
}

// Pictures stacked at the scene's middle, each an item of its own, up to that many.
int s_pictures = 0;
void Populate(int count)
{
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TScene* scene = BenchRenderer::S_TWorld::Scene();
    static C_TTexture* s_texture = nullptr;
    if (!s_texture) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(QColor(40, 200, 120));
        s_texture = world.Texture(image, QStringLiteral("classes.png"));
    }
    for (; s_pictures < count; ++s_pictures) {
        auto* item = new C_TItem(world.manager, C_TItem::ItemFirstLocal + 1000u + quint32(s_pictures));
        item->SetType(C_TItem::TypeSprite);
        item->SetClass(item->GetTypeName());
        item->SetParentID(C_TItem::ItemSceneFirst + BenchRenderer::kScene);
        world.manager->AddItem(item);
        // The scene owns its objects.
        auto* object = new C_TSceneObjectImage(scene, item);
        object->Init(s_texture, nullptr, 200, 200);
        object->SetPos((s_pictures % 21) - 10, (s_pictures / 21 % 21) - 10);
    }
    for (int i = 0; i < 2; ++i) world.FullFrame();
}

void ScriptOnce()
{
    static bool s_ready = false;
    if (s_ready) return;
    s_ready = true;
    Run("r = OLK.Renderer(); m = r:GetScene(); input = OLK.Input()\n"
        "function findOne(n) local f = r.FindObject for i = 1, n do f(r, 400, 300, -1, nil, -1, 0) end end\n"
        "function findN(n) local f = r.FindNObjects for i = 1, n do f(r, COUNT, 400, 300, -1, nil, -1, 0) end end\n"
        "function mapIndex(n) for i = 1, n do local s = m[16] end end\n"
        "function mapId(n) for i = 1, n do local s = m[16]:GetID() end end\n"
        "function width(n) for i = 1, n do local w = r:GetWidth() end end\n"
        "function modifiers(n) for i = 1, n do local k = input:GetKeyModifier() end end\n"
        "function raw(n) for i = 1, n do local k = rawModifiers(input) end end");
    lua_register(State(), "rawModifiers", [](lua_State* L) -> int {
        lua_pushinteger(L, C_TInput::GetInstance() ? C_TInput::GetInstance()->GetModifiers() : 0);
        return 1;
    });
}

void Shares(benchmark::State& state, const BenchSupport::S_TTimes& times, int calls)
{
    const double us = times.WorkPerOperation<std::micro>(state, calls);
    state.counters["call_us"] = us;
    state.counters["step_share"] = us / kStepUs;
}

// range(0): pictures; range(1): 0 for FindObject, else the count of FindNObjects (-1 none).
void BM_Searches(benchmark::State& state)
{
    Populate(BenchSupport::SmokeOr(int(state.range(0)), int(state.range(0)) / 100));
    ScriptOnce();
    const int count = int(state.range(1));
    C_TRendererDisplay* display = BenchRenderer::S_TWorld::View()->GetDisplay();
    lua_State* L = State();
    lua_pushinteger(L, count);
    lua_setglobal(L, "COUNT");
    // The first search makes the script objects of the items it finds.
    const auto t0 = std::chrono::steady_clock::now();
    Call(count == 0 ? "findOne" : "findN", 1);
    state.counters["first_us"] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    const int limit = count < 0 ? INT_MAX : count;
    constexpr int kCalls = 20;
    BenchSupport::S_TTimes times;
    qint64 found = 0;
    for (auto _ : state)
        times.Round(
            state, [&] { Call(count == 0 ? "findOne" : "findN", kCalls); },
            [&] {
                for (int i = 0; i < kCalls; ++i)
                    found += count == 0 ? (display->FindObjectAt(kX, kY, -1, nullptr, -1, 0) ? 1 : 0)
                                        : display->FindNObjectsAt(limit, kX, kY, -1, nullptr, -1, 0).size();
            },
            kCalls);
    benchmark::DoNotOptimize(found);
    times.SetRatio(state, "x_native");
    Shares(state, times, kCalls);
}

void BM_SceneMap(benchmark::State& state)
{
    ScriptOnce();
    const char* work = state.range(0) == 0 ? "mapIndex" : "mapId";
    constexpr int kCalls = 1000;
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { Call(work, kCalls); }, [&] { Call("width", kCalls); }, kCalls);
    times.SetRatio(state, "x_getwidth");
    Shares(state, times, kCalls);
}

void BM_KeyModifier(benchmark::State& state)
{
    ScriptOnce();
    constexpr int kCalls = 1000;
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { Call("modifiers", kCalls); }, [&] { Call("raw", kCalls); }, kCalls);
    times.SetRatio(state, "x_raw");
    Shares(state, times, kCalls);
}

// A press and release of the key with Control, through Qt's shortcut handling.
void Click(Qt::Key key)
{
    QWidget* widget = BenchRenderer::World().widget;
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// range(0): 1 after 10,000 shortcuts were made and collected.
void BM_ShortcutClick(benchmark::State& state)
{
    ScriptOnce();
    static bool s_made = false;
    if (!s_made) {
        s_made = true;
        Run("fired = 0; local S = OLK.Shortcut.Bench; function S:Callback() fired = fired + 1 return true end;"
            " keep = S('Ctrl+S')");
    }
    BenchRenderer::World().widget->setFocus();
    if (state.range(0) == 1) {
        static double s_kib = -1;
        if (s_kib < 0) {
            const double before = ResidentKiB();
            Run(BenchSupport::Smoke() ? "for i = 1, 100 do local s = OLK.Shortcut('Ctrl+Q') end collectgarbage()"
                                      : "for i = 1, 10000 do local s = OLK.Shortcut('Ctrl+Q') end collectgarbage() collectgarbage()");
            s_kib = ResidentKiB() - before;
        }
        state.counters["kib"] = s_kib;
    }
    state.counters["actions"] = double(BenchRenderer::World().widget->actions().size());
    constexpr int kCalls = 50;
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { for (int i = 0; i < kCalls; ++i) Click(Qt::Key_S); },
            [&] { for (int i = 0; i < kCalls; ++i) Click(Qt::Key_J); }, kCalls);
    times.SetRatio(state, "x_nofire");
    Shares(state, times, kCalls);
}
}  // namespace

BENCHMARK(BM_Searches)
    ->Args({1000, 0})->Args({1000, 1})->Args({1000, 10})->Args({1000, -1})
    ->Args({10000, 0})->Args({10000, 1})->Args({10000, 10})->Args({10000, -1})
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneMap)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_KeyModifier)->UseManualTime();
BENCHMARK(BM_ShortcutClick)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
