// The event manager's pointer input over 1,000 image objects of one focusable item each in
// scene 15, on a grid over the scene's 2000 x 2000 world:
// - one ManageSystemEvents with 10 queued mouse moves and a press at the scene's centre (the
//   copies pushed included), against one FindObjectAt at the same point ("x_findobjectat");
//   "step_us" is one call and "step_share" its share of the 30 ms step;
// - the same with 200 items registered for MouseMove: the cost of the copies.
#include "bench_renderer_world.h"
#include "c_teventmanager.h"
#include "c_trendererdisplay.h"
#include "c_tsceneobjectimage.h"
#include "tscripteventtypes.h"

#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int kObjects = 1000;
constexpr int kWorld = 2000;
constexpr int kSide = 100;
constexpr int kMoves = 10;
constexpr int kX = BenchRenderer::kWidth / 2;
constexpr int kY = BenchRenderer::kHeight / 2;

std::vector<quint32>& Items()
{
    static std::vector<quint32> ids;
    return ids;
}

void Populate()
{
    if (!Items().empty()) return;
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TScene* scene = BenchRenderer::S_TWorld::Scene();
    scene->SetWorldSize(kWorld, kWorld);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(200, 80, 40));
    C_TTexture* texture = world.Texture(image, QStringLiteral("input.png"));
    const int perRow = 32;
    const double cell = double(kWorld) / perRow;
    for (int i = 0; i < kObjects; ++i) {
        const quint32 id = C_TItem::ItemFirstLocal + quint32(i);
        auto* item = new C_TItem(world.manager, id);
        world.manager->AddItem(item);
        item->SetFlag(C_TItem::FLAG_FOCUS, true);
        // The scene owns its objects.
        auto* object = new C_TSceneObjectImage(scene, item);
        object->Init(texture, nullptr, kSide, kSide);
        object->SetPos(-kWorld / 2 + cell * (i % perRow) + cell / 2, -kWorld / 2 + cell * (i / perRow) + cell / 2);
        Items().push_back(id);
    }
    for (int i = 0; i < 4; ++i) world.FullFrame();
}

void Push(C_TEventManager* events, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF at(x, y);
    events->PushMouseEvent(new QMouseEvent(type, at, at, at, button, buttons, Qt::NoModifier));
}

void BM_ManageSystemEvents(benchmark::State& state)
{
    Populate();
    C_TEventManager* events = BenchRenderer::World().main->GetEventManager();
    C_TRendererDisplay* display = BenchRenderer::S_TWorld::View()->GetDisplay();
    const int registered = int(state.range(0));
    for (int i = 0; i < registered; ++i) events->RegisterItemEvent(TScriptEvent::MouseMove, Items()[size_t(i)]);
    BenchSupport::S_TTimes times;
    int found = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kMoves; ++i) Push(events, QEvent::MouseMove, kX + i, kY, Qt::NoButton, Qt::NoButton);
                Push(events, QEvent::MouseButtonPress, kX, kY, Qt::RightButton, Qt::RightButton);
                events->ManageSystemEvents();
            },
            [&] { found += display->FindObjectAt(kX, kY, C_TItem::FLAG_FOCUS, nullptr, -1, 0) ? 1 : 0; });
    }
    benchmark::DoNotOptimize(found);
    for (int i = 0; i < registered; ++i) events->UnregisterItemEvent(TScriptEvent::MouseMove, Items()[size_t(i)]);
    events->ResetInput();
    state.counters["objects"] = kObjects;
    state.counters["registered"] = registered;
    times.SetRatio(state, "x_findobjectat");
    const double us = times.WorkPerOperation<std::micro>(state, 1);
    state.counters["step_us"] = us;
    state.counters["step_share"] = us / 30000.0;
}
}  // namespace

// A fixed number of rounds keeps the run short.
BENCHMARK(BM_ManageSystemEvents)->Arg(0)->Arg(200)->UseManualTime()->Iterations(300);

BENCHMARK_MAIN();
