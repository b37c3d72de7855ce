// Ordered insertion into a scene's draw list: AddSprite of one sprite into a list of N,
// against a full Resort of the N (counter "x_resort"); "add_us" is one insertion. The sprites
// are dummies of mixed layers and order ids, as the items of a table give them.
#include "benchsupport.h"
#include "c_titemdummysprite.h"
#include "c_tscenedrawlist.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int kCallsPerRound = 20;

// A new sprite; the list it joins deletes it in RemoveSprite.
C_TItemDummySprite* Sprite(int i)
{
    auto* sprite = new C_TItemDummySprite();
    sprite->InitPoints(4);
    sprite->SetSize(32, 32);
    sprite->ChangeLayer(i % 7);
    sprite->SetOrderId(3355443 + (i * 7919) % 100000);
    return sprite;
}

void Fill(C_TSceneDrawList& list, int n)
{
    for (int i = 0; i < n; ++i) list.AddSprite(Sprite(i));
}

void Empty(C_TSceneDrawList& list)
{
    while (!list.GetSprites().isEmpty()) list.RemoveSprite(list.GetSprites().last());
}

void BM_AddSpriteAgainstResort(benchmark::State& state)
{
    static QTemporaryDir home;
    static QGuiApplication* app = BenchSupport::StartApplication<QGuiApplication>(home.path());
    (void)app;
    const int n = int(state.range(0));
    C_TSceneDrawList list;
    Fill(list, n);
    C_TSceneDrawList reference;
    Fill(reference, n);

    BenchSupport::S_TTimes times;
    std::vector<C_TItemDummySprite*> added;
    for (auto _ : state) {
        added.clear();
        for (int i = 0; i < kCallsPerRound; ++i) added.push_back(Sprite(n + i));
        times.Round(
            state, [&] {
                for (C_TItemDummySprite* sprite : added) list.AddSprite(sprite);
            },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i) {
                    reference.SetResortNeeded();
                    reference.Resort();
                }
            });
        for (C_TItemDummySprite* sprite : added) list.RemoveSprite(sprite);
    }
    state.counters["sprites"] = n;
    times.SetRatio(state, "x_resort");
    state.counters["add_us"] = times.WorkPerOperation<std::micro>(state, kCallsPerRound);
    Empty(list);
    Empty(reference);
}
}  // namespace

BENCHMARK(BM_AddSpriteAgainstResort)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime();

BENCHMARK_MAIN();
