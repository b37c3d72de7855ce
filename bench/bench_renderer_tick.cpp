// The display's per-step update (C_TRendererDisplay::Update) with 200, 1000 and 3000 bitmap
// sprites in scene 15: idle, with one sprite moved per step, and while the camera pans. The
// reference is a bare loop over the same sprites doing the per-sprite flag tests an idle
// update cannot skip (counter "x_flagloop"; the idle ratio is the one to keep near that
// floor); "step_share" is the update's share of the 30 ms step.
#include "bench_renderer_world.h"
#include "c_tcamera.h"
#include "c_titembitmapsprite.h"
#include "c_trendererdisplay.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <vector>

namespace {
enum E_Mode { kIdle, kOneMoved, kPanning };

std::vector<C_TItemBitmapSprite*>& Sprites()
{
    static std::vector<C_TItemBitmapSprite*> sprites;
    return sprites;
}

// The scene holds exactly n sprites.
void Populate(int n)
{
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    std::vector<C_TItemBitmapSprite*>& sprites = Sprites();
    static C_TTexture* texture = [&] {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(QColor(90, 160, 220));
        return world.Texture(image, QStringLiteral("tick.png"));
    }();
    QRandomGenerator random{quint32(n)};
    while (int(sprites.size()) < n) {
        auto* sprite = new C_TItemBitmapSprite();
        sprite->SetImage(texture, nullptr);
        sprite->setSrcRect(0, 0, 32, 32);
        sprite->SetSize(32, 32);
        sprite->SetPosition(random.bounded(1600) - 800, random.bounded(1200) - 600);
        sprite->SetOrderId(int(sprites.size()));
        BenchRenderer::S_TWorld::DrawList()->AddSprite(sprite);
        sprites.push_back(sprite);
    }
    while (int(sprites.size()) > n) {
        BenchRenderer::S_TWorld::DrawList()->RemoveSprite(sprites.back());
        sprites.pop_back();
    }
    for (int i = 0; i < 4; ++i) world.FullFrame();
}

void BM_DisplayUpdate(benchmark::State& state)
{
    const int n = int(state.range(0));
    const E_Mode mode = E_Mode(state.range(1));
    Populate(n);
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TRendererDisplay* display = BenchRenderer::S_TWorld::View()->GetDisplay();
    C_TCamera* camera = BenchRenderer::S_TWorld::Scene()->GetCamera();
    std::vector<C_TItemBitmapSprite*>& sprites = Sprites();
    BenchSupport::S_TTimes times;
    int step = 0;
    int flagged = 0;
    for (auto _ : state) {
        ++step;
        if (mode == kOneMoved) {
            C_TItemBitmapSprite* moved = sprites[size_t(step) % sprites.size()];
            moved->SetPosition(moved->GetX() + (step % 2 ? 3 : -3), moved->GetY());
            moved->MarkMoved();
        } else if (mode == kPanning && camera) {
            camera->SetPosition(step % 200, 0);
        }
        times.Round(
            state, [&] { display->Update(30); },
            [&] {
                for (const C_TItemSprite* s : sprites)
                    flagged += (s->IsGeometryDirty() || s->IsAppearanceDirty() || s->IsChanging()
                                || !s->IsShown() || s->GetParentSprite())
                                   ? 1
                                   : 0;
            });
        // The paint clears the flags an update sets; it is no part of this measure.
        world.widget->repaint(world.widget->GetDirtyRegion());
    }
    benchmark::DoNotOptimize(flagged);
    state.counters["sprites"] = n;
    times.SetRatio(state, "x_flagloop");
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / 30.0;
}
}  // namespace

BENCHMARK(BM_DisplayUpdate)
    ->ArgsProduct({{200, 1000, 3000}, {kIdle, kOneMoved, kPanning}})
    ->ArgNames({"sprites", "mode"})
    ->UseManualTime();

BENCHMARK_MAIN();
