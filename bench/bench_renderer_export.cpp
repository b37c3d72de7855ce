// The scene export: C_TRendererDisplay::RenderSceneToPixmap of the table scene (index 2)
// holding 1000 image objects of 32 x 32 textures, at 300 x 300 (the preview) and at
// 4096 x 4096, against QPixmap::fill of a pixmap of the same size (counter "x_fill");
// "export_ms" is one export.
#include "bench_renderer_world.h"
#include "c_trendererdisplay.h"
#include "c_tsceneobjectimage.h"

#include <QPixmap>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {
constexpr int kTableScene = 2;
constexpr int kObjects = 1000;

void Populate()
{
    static bool done = false;
    if (done) return;
    done = true;
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TScene* table = BenchRenderer::S_TWorld::View()->GetScene(kTableScene);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(220, 120, 40));
    C_TTexture* texture = world.Texture(image, QStringLiteral("export.png"));
    QRandomGenerator random(7);
    for (int i = 0; i < kObjects; ++i) {
        // The scene owns its objects.
        auto* object = new C_TSceneObjectImage(table, nullptr);
        object->Init(texture, nullptr, 32, 32);
        object->SetPos(random.bounded(2000) - 1000, random.bounded(2000) - 1000);
    }
    for (int i = 0; i < 4; ++i) world.FullFrame();
}

void BM_RenderSceneToPixmap(benchmark::State& state)
{
    Populate();
    const int side = int(state.range(0));
    C_TRendererDisplay* display = BenchRenderer::S_TWorld::View()->GetDisplay();
    QPixmap reference(side, side);
    BenchSupport::S_TTimes times;
    qint64 sink = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                const QPixmap pixmap = display->RenderSceneToPixmap(side, side, 255, true);
                sink += pixmap.width();
            },
            [&] {
                reference.fill(QColor(10, 20, 30));
                sink += reference.width();
            });
    }
    benchmark::DoNotOptimize(sink);
    state.counters["side"] = side;
    state.counters["objects"] = kObjects;
    times.SetRatio(state, "x_fill");
    state.counters["export_ms"] = times.WorkPerOperation<std::milli>(state, 1);
}
}  // namespace

BENCHMARK(BM_RenderSceneToPixmap)->Arg(300)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
