// The camera, resource, input and debugging globals that scripts call every frame or on big
// data, called by name through their frame in the running package's state, each against a
// reference measured in the same rounds:
// - TGetElapsedMillisecond, TScreenToScene and TGetFingerStatus, 1,000 calls from a Lua loop,
//   against a raw lua_CFunction that pushes the same results from the same loop (counter
//   "x_raw": the frame, the argument reads and the look-ups);
// - TGetNItemAt(-1, ...) over 1,000 sprites stacked at one point, against
//   C_TRendererDisplay::FindNObjectsAt called natively ("x_native": the frame and the pushes;
//   "found" is the items one call gives);
// - TFindNotOverllapingArea on a scene of 500 objects that leave no free place, against the
//   overlap tests of its candidates run directly with a probe sprite of the same size
//   ("x_overlaps"; "candidates" and "overlap_tests" per call);
// - TTakeResourceSnapshot with grey of a 1920 x 1080 stream picture, against a plain copy of
//   the picture ("x_copy"); the snapshot's resource is deleted outside the timing;
// - TDump("TItem") of 10,000 items, against C_TItemManager::Dump into a text alone
//   ("x_dump": what the log write adds);
// - TGetStringSize with four arguments, against QFontMetricsF::boundingRect called directly
//   with the same box and flags ("x_metrics").
// A round's time is its whole batch; the counters give the time per call. Where a global has
// no body yet its frame answers no results, and the figure is the frame's.
#include "bench_renderer_world.h"
#include "c_tinput.h"
#include "c_trendererdisplay.h"
#include "c_tresourcefont.h"
#include "c_tresourcestream.h"
#include "c_tsceneobjectimage.h"
#include "i_tproperty.h"
#include "i_tresource.h"

#include <QFontMetricsF>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr int kLoopCalls = 1000;
constexpr int kStacked = 1000;
constexpr int kCrowded = 500;
constexpr int kItems = 10000;
// Scene 15 (item 65), the one the view makes active, takes the stacked sprites and then the
// crowded objects, whose search also meets the stacked ones (its reference tests them too).
constexpr int kStackScene = BenchRenderer::kScene;
constexpr int kCrowdScene = BenchRenderer::kScene;
constexpr int kSceneItemBase = 50;
constexpr int kStackX = BenchRenderer::kWidth / 2;
constexpr int kStackY = BenchRenderer::kHeight / 2;
constexpr int kProbeW = 200;
constexpr int kProbeH = 200;
constexpr int kBoxW = 200;
constexpr int kBoxH = 100;
const char* const kMeasuredText = "Hello big world, measured in a box of two hundred pixels";

// Raw functions that push what the globals push, from the same Lua loops.
// [] -> [elapsed ms]
int RawElapsed(lua_State* L)
{
    lua_pushnumber(L, 1234);
    return 1;
}
// [scene, x, y] -> [scene x, scene y]
int RawScreenToScene(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 2) - 400.0);
    lua_pushnumber(L, lua_tonumber(L, 3) - 300.0);
    return 2;
}
// [slot] -> [x, y, down, presses]
int RawFingerStatus(lua_State* L)
{
    lua_pushinteger(L, 10);
    lua_pushinteger(L, 20);
    lua_pushboolean(L, 0);
    lua_pushinteger(L, 0);
    return 4;
}

struct S_TLoop
{
    const char* m_work;
    const char* m_reference;
};
const S_TLoop kPerFrameLoops[] = {
    {"ElapsedLoop", "RawElapsedLoop"},
    {"ScreenToSceneLoop", "RawScreenToSceneLoop"},
    {"FingerLoop", "RawFingerLoop"},
};

const char* const kLoops =
    "function ElapsedLoop(n) local f = TGetElapsedMillisecond for i = 1, n do f() end end\n"
    "function RawElapsedLoop(n) local f = RawElapsed for i = 1, n do f() end end\n"
    "function ScreenToSceneLoop(n) local f = TScreenToScene for i = 1, n do f(65, i % 800, 300) end end\n"
    "function RawScreenToSceneLoop(n) local f = RawScreenToScene for i = 1, n do f(65, i % 800, 300) end end\n"
    "function FingerLoop(n) local f = TGetFingerStatus for i = 1, n do f(0) end end\n"
    "function RawFingerLoop(n) local f = RawFingerStatus for i = 1, n do f(0) end end\n";

lua_State* State()
{
    static lua_State* s_L = [] {
        BenchRenderer::World();
        lua_State* L = BenchRenderer::PackageState();
        if (!L) qFatal("no package state");
        lua_register(L, "RawElapsed", RawElapsed);
        lua_register(L, "RawScreenToScene", RawScreenToScene);
        lua_register(L, "RawFingerStatus", RawFingerStatus);
        if (luaL_dostring(L, kLoops) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
        return L;
    }();
    return s_L;
}

// Calls the Lua function with n; its results stay on the stack for the caller (cleared by
// the next call).
int Call(const char* function, lua_Number n)
{
    lua_State* L = State();
    lua_settop(L, 0);
    lua_getglobal(L, function);
    lua_pushnumber(L, n);
    if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
    return lua_gettop(L);
}

// Calls a global by name with the arguments of a chunk ("return TName(...)"), compiled once.
class C_TChunk
{
public:
    explicit C_TChunk(const QByteArray& code)
    {
        lua_State* L = State();
        if (luaL_loadbuffer(L, code.constData(), size_t(code.size()), "=bench") != LUA_OK)
            qFatal("benchmark chunk failed: %s", lua_tostring(L, -1));
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // Runs it; the number of results, left on the stack.
    int Run() const
    {
        lua_State* L = State();
        lua_settop(L, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
        if (lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) qFatal("benchmark chunk failed: %s", lua_tostring(L, -1));
        return lua_gettop(L);
    }

private:
    int m_ref = LUA_NOREF;
};

C_TTexture* OpaqueTexture(const QString& name, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    return BenchRenderer::World().Texture(image, name);
}

// Items numbered from `first`, each with an image object of that size in the scene, at the
// positions `place` gives.
template <typename Place>
void AddObjects(int scene, quint32 first, int count, C_TTexture* texture, int side, Place&& place)
{
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TScene* target = BenchRenderer::S_TWorld::View()->GetScene(scene);
    for (int i = 0; i < count; ++i) {
        auto* item = new C_TItem(world.manager, first + quint32(i));
        world.manager->AddItem(item);
        auto* object = new C_TSceneObjectImage(target, item);  // the scene owns it
        object->Init(texture, nullptr, side, side);
        const QPointF at = place(i);
        object->SetPos(at.x(), at.y());
    }
}

void StackSprites()
{
    static bool s_done = false;
    if (s_done) return;
    s_done = true;
    C_TTexture* texture = OpaqueTexture(QStringLiteral("stacked.png"), 32);
    // Centred on the scene's origin, which the identity camera shows at the widget's centre.
    AddObjects(kStackScene, 3355443u, kStacked, texture, 120, [](int) { return QPointF(0, 0); });
    for (int i = 0; i < 4; ++i) BenchRenderer::World().FullFrame();
}

// A grid of overlapping objects over the whole world of the scene: no place is free.
void CrowdScene()
{
    static bool s_done = false;
    if (s_done) return;
    s_done = true;
    C_TScene* scene = BenchRenderer::S_TWorld::View()->GetScene(kCrowdScene);
    constexpr int kWorld = 4000;
    scene->SetWorldSize(kWorld, kWorld);
    C_TTexture* texture = OpaqueTexture(QStringLiteral("crowded.png"), 32);
    // 25 columns by 20 rows, each object half as big again as its cell.
    constexpr int kColumns = 25;
    constexpr int kRows = kCrowded / kColumns;
    constexpr double kCellW = double(kWorld) / kColumns, kCellH = double(kWorld) / kRows;
    const int side = int(std::max(kCellW, kCellH) * 1.5);
    AddObjects(kCrowdScene, 3356443u, kCrowded, texture, side, [&](int i) {
        return QPointF(-kWorld / 2 + kCellW * (i % kColumns) + kCellW / 2, -kWorld / 2 + kCellH * (i / kColumns) + kCellH / 2);
    });
}

void ReportLoop(benchmark::State& state, const BenchSupport::S_TTimes& times, const char* counter)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kLoopCalls);
    state.counters["ns_work"] = times.WorkPerOperation<std::nano>(state, kLoopCalls);
    state.counters["ns_reference"] = times.ReferencePerOperation<std::nano>(state, kLoopCalls);
    times.SetRatio(state, counter);
}

void BM_PerFrameGlobalAgainstRawFunction(benchmark::State& state)
{
    const S_TLoop& loop = kPerFrameLoops[state.range(0)];
    State();
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { Call(loop.m_work, kLoopCalls); }, [&] { Call(loop.m_reference, kLoopCalls); });
    ReportLoop(state, times, "x_raw");
    state.SetLabel(loop.m_work);
}

void BM_GetNItemAtAllAgainstFindNObjectsAt(benchmark::State& state)
{
    State();
    StackSprites();
    C_TRendererDisplay* display = BenchRenderer::S_TWorld::View()->GetDisplay();
    if (!display) {
        state.SkipWithError("no display");
        return;
    }
    const C_TChunk chunk(QByteArray("return TGetNItemAt(-1, ") + QByteArray::number(kStackX) + ", " +
                         QByteArray::number(kStackY) + ", -1, 0, -1)");
    BenchSupport::S_TTimes times;
    qint64 found = 0;
    qint64 native = 0;
    for (auto _ : state)
        times.Round(
            state, [&] { found += chunk.Run(); },
            [&] {
                native += display->FindNObjectsAt(std::numeric_limits<int>::max(), kStackX, kStackY, 0xFFFF, nullptr, -1, 0)
                              .size();
            });
    times.SetRatio(state, "x_native");
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["native_found"] = double(native) / double(state.iterations());
    state.counters["call_us"] = times.WorkPerOperation<std::micro>(state, 1);
}

// The candidates of the search's two spirals that lie inside the world, as
// C_TScene::FindNotOverlappingArea walks them from the start point (0, 0) when none is free;
// the second spiral's, tested with a probe of half the size, from `secondStart` on.
std::vector<QPointF> SpiralCandidates(const C_TScene* scene, double probeW, double probeH, size_t& secondStart)
{
    std::vector<QPointF> points;
    const double halfW = scene->GetWorldWidth() / 2.0, halfH = scene->GetWorldHeight() / 2.0;
    const auto walk = [&](double step, double factor, double maxRadius, double w, double h) {
        points.emplace_back(0, 0);
        for (double a = step;; a += step) {
            const double r = factor * a;
            if (!(r < maxRadius)) return;
            const float px = float(r * std::cos(a)), py = float(r * std::sin(a));
            if (px - w / 2 < -halfW || px + w / 2 > halfW || py - h / 2 < -halfH || py + h / 2 > halfH) continue;
            points.emplace_back(px, py);
        }
    };
    walk(0.25, 12, 16000, probeW, probeH);
    secondStart = points.size();
    walk(0.2, 8, 12000, probeW / 2, probeH / 2);
    return points;
}

void BM_FindNotOverllapingAreaCrowdedAgainstOverlapTests(benchmark::State& state)
{
    State();
    CrowdScene();
    C_TScene* scene = BenchRenderer::S_TWorld::View()->GetScene(kCrowdScene);
    for (int i = 0; i < 4; ++i) BenchRenderer::World().FullFrame();
    constexpr double kFullW = kProbeW + 120, kFullH = kProbeH + 120;
    size_t secondStart = 0;
    const std::vector<QPointF> candidates = SpiralCandidates(scene, kFullW, kFullH, secondStart);

    // The reference's probe: a sprite of the search's probe size, outside the scene's lists.
    C_TSceneObject probe(nullptr, nullptr);
    probe.CreateDummySprite(int(kFullW), int(kFullH));
    C_TItemSprite* sprite = probe.GetSprite();
    if (!sprite) {
        state.SkipWithError("no probe sprite");
        return;
    }
    sprite->SetDrawList(scene->GetDrawList());
    sprite->SetVisible(true);
    std::vector<C_TItemSprite*> sprites;
    for (C_TSceneObject* object : scene->GetObjects())
        if (object->GetSprite() && object->IsVisible()) sprites.push_back(object->GetSprite());

    const C_TChunk chunk(QByteArray("return TFindNotOverllapingArea(") + QByteArray::number(kSceneItemBase + kCrowdScene) +
                         ", 0, 0, " + QByteArray::number(kProbeW) + ", " + QByteArray::number(kProbeH) + ")");
    BenchSupport::S_TTimes times;
    qint64 tests = 0;
    qint64 free = 0;
    for (auto _ : state)
        times.Round(
            state, [&] { chunk.Run(); },
            [&] {
                // Each candidate is tested against the objects until one overlaps, as the
                // scene's blocking test does.
                probe.SetSize(kFullW, kFullH);
                for (size_t c = 0; c < candidates.size(); ++c) {
                    const QPointF& at = candidates[c];
                    if (c == secondStart) probe.SetSize(kFullW / 2, kFullH / 2);
                    // Placed as the search places its probe.
                    probe.MoveTo(at.x(), at.y());
                    probe.UpdateVisibility();
                    sprite->SetVisible(true);
                    sprite->SetPositionAndAngle(at.x(), at.y(), 0);
                    sprite->Update();
                    bool blocked = false;
                    for (C_TItemSprite* other : sprites) {
                        ++tests;
                        if (other->Overlaps(sprite)) {
                            blocked = true;
                            break;
                        }
                    }
                    free += blocked ? 0 : 1;
                }
            });
    sprite->SetDrawList(nullptr);
    times.SetRatio(state, "x_overlaps");
    state.counters["candidates"] = double(candidates.size());
    state.counters["free_candidates"] = double(free) / double(state.iterations());
    state.counters["sprites"] = double(sprites.size());
    state.counters["overlap_tests"] = double(tests) / double(state.iterations());
    state.counters["call_ms"] = times.WorkPerOperation<std::milli>(state, 1);
}

void BM_TakeResourceSnapshotGreyAgainstCopy(benchmark::State& state)
{
    State();
    C_TResourceManager* resources = BenchRenderer::World().resources;
    const quint32 streamId = resources->CreateResource(I_TResource::TVideoStream, I_TResource::TLocal, QString(),
                                                       QString(), false, false, 0, 0);
    auto* stream = dynamic_cast<C_TResourceStream*>(resources->GetResource(streamId));
    if (!stream) {
        state.SkipWithError("no stream");
        return;
    }
    QImage picture(1920, 1080, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) line[x] = qRgba(x & 0xFF, y & 0xFF, (x + y) & 0xFF, 255);
    }
    stream->SetFrame(picture);
    const C_TChunk chunk(QByteArray("return TTakeResourceSnapshot(") + QByteArray::number(streamId) + ", true, 'snap')");
    BenchSupport::S_TTimes times;
    quint32 made = 0;
    qint64 sink = 0;
    const auto forget = [&] {
        if (made) resources->DeleteResource(made);
        made = 0;
    };
    for (auto _ : state)
        times.RoundFrom(
            state, forget,
            [&] {
                if (chunk.Run() >= 1) made = quint32(lua_tointeger(State(), 1));
            },
            [&] {
                const QImage copy = picture.copy();
                sink += copy.width();
            });
    forget();
    benchmark::DoNotOptimize(sink);
    times.SetRatio(state, "x_copy");
    state.counters["call_ms"] = times.WorkPerOperation<std::milli>(state, 1);
}

void BM_DumpItemsAgainstDumpText(benchmark::State& state)
{
    State();
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    static bool s_items = false;
    if (!s_items) {
        s_items = true;
        for (int i = 0; i < kItems; ++i) {
            C_TItem* item = world.manager->CreateItem(C_TItem::ItemRootID, true, 0);
            if (item) item->CreateProperty(1001, I_TProperty::TLong, 2, true);
        }
    }
    const C_TChunk chunk("return TDump('TItem')");
    BenchSupport::S_TTimes times;
    qint64 length = 0;
    for (auto _ : state)
        times.Round(
            state, [&] { chunk.Run(); },
            [&] {
                QString text;
                world.manager->Dump(0, 0, text);
                length += text.size();
            });
    times.SetRatio(state, "x_dump");
    state.counters["dump_chars"] = double(length) / double(state.iterations());
    state.counters["call_ms"] = times.WorkPerOperation<std::milli>(state, 1);
}

void BM_GetStringSizeBoxAgainstBoundingRect(benchmark::State& state)
{
    State();
    auto* font = dynamic_cast<C_TResourceFont*>(BenchRenderer::World().resources->GetResourceByName(QStringLiteral("verdana_10")));
    if (!font || !font->GetFont()) {
        state.SkipWithError("no verdana_10");
        return;
    }
    const QFontMetricsF metrics(*font->GetFont());
    const double left = std::abs(metrics.minLeftBearing());
    const QRectF box(left, 0, kBoxW + metrics.minRightBearing() - left, kBoxH);
    const QString text = QString::fromLatin1(kMeasuredText);
    const C_TChunk chunk(QByteArray("return TGetStringSize('") + kMeasuredText + "', 'verdana_10', " +
                         QByteArray::number(kBoxW) + ", " + QByteArray::number(kBoxH) + ")");
    BenchSupport::S_TTimes times;
    double sink = 0;
    for (auto _ : state)
        times.Round(
            state, [&] { chunk.Run(); },
            [&] { sink += metrics.boundingRect(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextWordWrap, text).height(); });
    benchmark::DoNotOptimize(sink);
    times.SetRatio(state, "x_metrics");
    state.counters["call_us"] = times.WorkPerOperation<std::micro>(state, 1);
}
}  // namespace

// Fixed round counts: until a global has its body its work takes next to nothing, and a
// count taken from the work's time alone would run the reference without end.
BENCHMARK(BM_PerFrameGlobalAgainstRawFunction)->DenseRange(0, 2)->UseManualTime()->Iterations(BenchSupport::Rounds(300));
BENCHMARK(BM_GetNItemAtAllAgainstFindNObjectsAt)->UseManualTime()->Iterations(BenchSupport::Rounds(300));
BENCHMARK(BM_FindNotOverllapingAreaCrowdedAgainstOverlapTests)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(5));
BENCHMARK(BM_TakeResourceSnapshotGreyAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(20));
BENCHMARK(BM_DumpItemsAgainstDumpText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(10));
BENCHMARK(BM_GetStringSizeBoxAgainstBoundingRect)->UseManualTime()->Iterations(BenchSupport::Rounds(2000));

BENCHMARK_MAIN();
