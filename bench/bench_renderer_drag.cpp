// Drag and drop in scene 15:
// - a grab and release of one linkable object over 1000 and 3000 containers laid on a grid
//   that covers the scene's world (the container walk hit-tests each candidate, the zone
//   search and the object-below search test overlaps), against as many bare HitTest calls
//   on the same objects at the same point (counter "x_hittests"); "step_share" is one
//   release as a share of the 30 ms step;
// - ArrangeInHand of the bottom card of a 20-card hand in a private zone, the cards stacked
//   100 apart so that each is pushed on, against 20 SetPos calls ("x_setpos").
#include "bench_renderer_world.h"
#include "c_titemsprite.h"
#include "c_tsceneobject.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int kWorld = 4000;
constexpr int kSide = 150;
constexpr int kCards = 20;
constexpr double kStepUs = 30000;

// The widget point of the scene's centre under the identity camera.
constexpr int kX = BenchRenderer::kWidth / 2;
constexpr int kY = BenchRenderer::kHeight / 2;

C_TSceneObject* Box(C_TScene* scene, int w, int h, double x, double y)
{
    // The scene owns its objects.
    auto* object = new C_TSceneObject(scene, nullptr);
    object->CreateDummySprite(w, h);
    object->SetSize(w, h);
    object->MoveTo(x, y);
    object->UpdateVisibility();
    object->GetSprite()->Update();
    return object;
}

struct S_TContainers
{
    std::vector<C_TSceneObject*> objects;
    C_TSceneObject* dragged = nullptr;
};

// The first count objects of the grid shown, the others hidden; made as they are needed.
S_TContainers& Containers(int count)
{
    static S_TContainers made;
    BenchRenderer::World();
    C_TScene* scene = BenchRenderer::S_TWorld::Scene();
    scene->SetWorldSize(kWorld, kWorld);
    const int perRow = 55;
    const double cell = double(kWorld) / perRow;
    for (int i = int(made.objects.size()); i < count; ++i) {
        C_TSceneObject* object = Box(scene, kSide, kSide, -kWorld / 2 + cell * (i % perRow) + cell / 2,
                                     -kWorld / 2 + cell * (i / perRow) + cell / 2);
        object->m_container = true;
        made.objects.push_back(object);
    }
    for (int i = 0; i < int(made.objects.size()); ++i) made.objects[size_t(i)]->SetVisible(i < count);
    if (!made.dragged) {
        made.dragged = Box(scene, 40, 40, 0, 0);
        made.dragged->m_move = true;
        made.dragged->m_linkable = true;
    }
    BenchRenderer::World().FullFrame();
    return made;
}

void BM_Release(benchmark::State& state)
{
    const int count = int(state.range(0));
    S_TContainers& world = Containers(count);
    BenchSupport::S_TTimes times;
    int hits = 0;
    bool shown = false;
    std::vector<C_TSceneObject*> shownObjects(world.objects.begin(), world.objects.begin() + count);
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                world.dragged->Grab(1, kX, kY);
                world.dragged->MoveTo(0, 0);
                shown = world.dragged->Release(false) || shown;
            },
            [&] {
                for (C_TSceneObject* object : shownObjects) hits += object->HitTest(kX, kY, 0) ? 1 : 0;
            });
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(shown);
    state.counters["objects"] = count;
    times.SetRatio(state, "x_hittests");
    state.counters["step_share"] = times.WorkPerOperation<std::micro>(state, 1) / kStepUs;
}

struct S_THand
{
    C_TSceneObject* zone = nullptr;
    std::vector<C_TSceneObject*> cards;
};

S_THand& Hand()
{
    static S_THand hand;
    if (hand.zone) return hand;
    BenchRenderer::World();
    C_TScene* scene = BenchRenderer::S_TWorld::Scene();
    hand.zone = Box(scene, 3000, 400, 0, 0);
    hand.zone->m_container = true;
    hand.zone->SetPrivateZone(true);
    for (int i = 0; i < kCards; ++i) {
        C_TSceneObject* card = Box(scene, 200, 300, 0, 0);
        card->SetParentObject(hand.zone, true);
        card->SetHandLayout(true);
        card->SetZ(1);
        hand.cards.push_back(card);
    }
    return hand;
}

void BM_ArrangeInHand(benchmark::State& state)
{
    S_THand& hand = Hand();
    // The stack again, its sprites where the cards are.
    const auto restack = [&] {
        for (int i = 0; i < kCards; ++i) {
            hand.cards[size_t(i)]->MoveTo(-1000 + 100.0 * i, 0);
            hand.cards[size_t(i)]->UpdateVisibility();
            hand.cards[size_t(i)]->GetSprite()->Update();
        }
    };
    BenchSupport::S_TTimes times;
    double sink = 0;
    for (auto _ : state) {
        times.RoundFrom(
            state, restack, [&] { hand.cards.front()->ArrangeInHand(); },
            [&] {
                for (int i = 0; i < kCards; ++i) hand.cards[size_t(i)]->SetPos(-1000 + 160.0 * i, 0);
            });
        sink += hand.cards.back()->GetPos().x();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["cards"] = kCards;
    times.SetRatio(state, "x_setpos");
    state.counters["step_share"] = times.WorkPerOperation<std::micro>(state, 1) / kStepUs;
}
}  // namespace

BENCHMARK(BM_Release)->Arg(1000)->Arg(3000)->UseManualTime();
BENCHMARK(BM_ArrangeInHand)->UseManualTime();

BENCHMARK_MAIN();
