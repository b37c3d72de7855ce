// GetResource on a manager of 10,000 resources (named fonts, shared files and shared
// pictures with their previews), against std::map::find on the same ids in the same order
// (counter "x_map"). The item pass asks it for every item in every 30 ms step. One round
// looks every id up once; the per-lookup times are counters.
#include "benchsupport.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int kResources = 10000;

struct S_TWorld
{
    C_TResourceManager* manager = nullptr;
    std::vector<quint32> ids;  // the lookup order
    std::map<quint32, C_TResource*> reference;
};

S_TWorld& World()
{
    static S_TWorld world;
    if (world.manager) return world;
    static QTemporaryDir dir;
    BenchSupport::StartApplication<QGuiApplication>(dir.path());
    const QString png = dir.filePath(QStringLiteral("p.png"));
    QImage(8, 8, QImage::Format_ARGB32).save(png, "PNG");
    world.manager = new C_TResourceManager();
    world.manager->InitSystemResources();
    for (int i = 0; world.manager->GetResourceCount() < kResources; ++i) {
        switch (i % 3) {
        case 0:
            world.manager->CreateResource(9, 0, QStringLiteral("Arial"), QStringLiteral("font_%1").arg(i), false, false, 10, 0);
            break;
        case 1:
            world.manager->CreateResource(6, 6, QString(), QString(), true, false, 1, 0);
            break;
        default:
            world.manager->CreateResource(1, 4, png, QString(), true, false, 1, 0);
            break;
        }
    }
    for (quint32 id : world.manager->GetResourceIDs()) {
        world.ids.push_back(id);
        world.reference.emplace(id, world.manager->GetResource(id));
    }
    std::shuffle(world.ids.begin(), world.ids.end(), std::mt19937(17));
    return world;
}

void BM_GetResource(benchmark::State& state)
{
    S_TWorld& world = World();
    BenchSupport::S_TTimes times;
    std::size_t found = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (quint32 id : world.ids) {
                    C_TResource* resource = world.manager->GetResource(id);
                    benchmark::DoNotOptimize(resource);
                    found += resource != nullptr;
                }
            },
            [&] {
                for (quint32 id : world.ids) {
                    const auto it = world.reference.find(id);
                    C_TResource* resource = it == world.reference.end() ? nullptr : it->second;
                    benchmark::DoNotOptimize(resource);
                }
            });
    }
    if (found != std::size_t(state.iterations()) * world.ids.size()) state.SkipWithError("a resource was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.ids.size()));
    times.SetRatio(state, "x_map");
    state.counters["ns_per_lookup"] = times.WorkPerOperation<std::nano>(state, double(world.ids.size()));
    state.counters["map_ns_per_lookup"] = times.ReferencePerOperation<std::nano>(state, double(world.ids.size()));
    state.counters["resources"] = double(world.ids.size());
}

}  // namespace

BENCHMARK(BM_GetResource)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
