// Scene searches over 3000 image objects of one item each in scene 15, laid on a grid that
// covers the scene's 4000 x 4000 world with overlapping 150 x 150 objects:
// - FindObjectAt and FindObjectsAt(5, ...) per call, against 3000 bare HitTestShape calls on
//   the same sprites at the same point (counter "x_hittests"); "call_us" is one search;
// - FindNotOverlappingArea in its worst case, the crowded scene where both spirals run out:
//   "call_ms" is one search (its reference is empty).
#include "bench_renderer_world.h"
#include "c_tsceneobjectimage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int kObjects = 3000;
constexpr int kWorld = 4000;
constexpr int kSide = 150;

std::vector<C_TSceneObjectImage*>& Objects()
{
    static std::vector<C_TSceneObjectImage*> objects;
    return objects;
}

void Populate()
{
    if (!Objects().empty()) return;
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TScene* scene = BenchRenderer::S_TWorld::Scene();
    scene->SetWorldSize(kWorld, kWorld);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(40, 200, 120));
    C_TTexture* texture = world.Texture(image, QStringLiteral("search.png"));
    const int perRow = 55;
    const double cell = double(kWorld) / perRow;
    for (int i = 0; i < kObjects; ++i) {
        auto* item = new C_TItem(world.manager, 3355443u + quint32(i));
        world.manager->AddItem(item);
        // The scene owns its objects.
        auto* object = new C_TSceneObjectImage(scene, item);
        object->Init(texture, nullptr, kSide, kSide);
        object->SetPos(-kWorld / 2 + cell * (i % perRow) + cell / 2, -kWorld / 2 + cell * (i / perRow) + cell / 2);
        Objects().push_back(object);
    }
    for (int i = 0; i < 4; ++i) world.FullFrame();
}

// The widget point of the scene's centre under the identity camera.
constexpr int kX = BenchRenderer::kWidth / 2;
constexpr int kY = BenchRenderer::kHeight / 2;

int BareHitTests()
{
    int hits = 0;
    for (C_TSceneObjectImage* object : Objects())
        if (C_TItemSprite* sprite = object->GetSprite()) hits += sprite->HitTestShape(kX, kY, 0) ? 1 : 0;
    return hits;
}

void BM_FindObjectAt(benchmark::State& state)
{
    Populate();
    C_TScene* scene = BenchRenderer::S_TWorld::Scene();
    const int count = int(state.range(0));  // 1: FindObjectAt; more: FindObjectsAt(count, ...)
    BenchSupport::S_TTimes times;
    qint64 found = 0;
    int hits = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                if (count == 1)
                    found += scene->FindObjectAt(kX, kY, 0xFFFF, nullptr, 0, 0) ? 1 : 0;
                else
                    found += scene->FindObjectsAt(count, kX, kY, 0xFFFF, nullptr, 0, 0, false).size();
            },
            [&] { hits += BareHitTests(); });
    }
    benchmark::DoNotOptimize(hits);
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["objects"] = kObjects;
    times.SetRatio(state, "x_hittests");
    state.counters["call_us"] = times.WorkPerOperation<std::micro>(state, 1);
}

void BM_FindNotOverlappingAreaCrowded(benchmark::State& state)
{
    Populate();
    C_TScene* scene = BenchRenderer::S_TWorld::Scene();
    BenchSupport::S_TTimes times;
    double sink = 0;
    for (auto _ : state)
        times.Round(state, [&] { sink += scene->FindNotOverlappingArea(0, 0, 200, 200).x(); }, [] {});
    benchmark::DoNotOptimize(sink);
    state.counters["call_ms"] = times.WorkPerOperation<std::milli>(state, 1);
}
}  // namespace

BENCHMARK(BM_FindObjectAt)->Arg(1)->Arg(5)->UseManualTime();
BENCHMARK(BM_FindNotOverlappingAreaCrowded)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
