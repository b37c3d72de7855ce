// The item file: Clone plus Save of a table, and Load of its file, against one QFile write
// and one read of the same bytes in the same run (counters "x_write" and "x_read"). The item
// counts 1,000 and 10,000 give the time per item of both sizes ("us_per_item"): the write
// order walk and the load stay linear. A tenth of the items carry nine children each.
#include "benchsupport.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kProperties = 10;
constexpr quint32 kFirstItem = 3355443;

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    static bool started = false;
    if (!started) {
        BenchSupport::StartApplication<QCoreApplication>(dir.path());
        started = true;
    }
    return dir;
}

void AddScenes(C_TItemManager& manager)
{
    for (quint32 id = 50; id <= 65; ++id) manager.AddItem(new C_TItem(&manager, id));
}

// A table of n saveable items; every tenth is the parent of the nine after it, and the
// parents are numbered after their children so that the order walk has work to do.
std::unique_ptr<C_TItemManager> Table(int n)
{
    auto manager = std::make_unique<C_TItemManager>(nullptr, nullptr);
    AddScenes(*manager);
    for (int i = 0; i < n; ++i) {
        const quint32 id = kFirstItem + quint32(i);
        auto* item = new C_TItem(manager.get(), id);
        item->SetClass(QStringLiteral("Card"));
        const int group = i / 10 * 10;
        item->SetParentID(i == group + 9 || group + 9 >= n ? 50 : kFirstItem + quint32(group + 9));
        for (quint16 p = 1; p <= kProperties; ++p) {
            C_TProperty* property = item->CreateProperty(p + 300, p % 2 ? C_TProperty::TDouble : C_TProperty::TLong, 4, false);
            for (int v = 0; v < 4; ++v) {
                if (p % 2)
                    property->SetDouble(v, float(i + v) * 0.5f, true);
                else
                    property->SetLong(v, i + v, true);
            }
        }
        manager->AddItem(item);
    }
    return manager;
}

void BM_CloneAndSave(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString folder = Home().path() + QStringLiteral("/save-%1/").arg(n);
    QDir().mkpath(folder);
    std::unique_ptr<C_TItemManager> live = Table(n);
    BenchSupport::S_TTimes times;
    bool saved = true;
    QByteArray bytes;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                std::unique_ptr<C_TItemManager> copy(live->Clone(nullptr));
                saved = copy && copy->Save(folder) && saved;
                copy->Clear();
            },
            [&] {
                if (bytes.isEmpty()) {
                    QFile file(folder + QStringLiteral("item.nolu"));
                    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
                }
                QFile out(folder + QStringLiteral("reference.bin"));
                if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(bytes);
            });
    }
    if (!saved) state.SkipWithError("the save failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    times.SetRatio(state, "x_write");
    state.counters["us_per_item"] = times.WorkPerOperation<std::micro>(state, double(n));
    live->Clear();
}

void BM_Load(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString folder = Home().path() + QStringLiteral("/load-%1/").arg(n);
    QDir().mkpath(folder);
    {
        std::unique_ptr<C_TItemManager> live = Table(n);
        if (!live->Save(folder)) state.SkipWithError("the save failed");
        live->Clear();
    }
    BenchSupport::S_TTimes times;
    bool loaded = true;
    for (auto _ : state) {
        C_TItemManager manager(nullptr, nullptr);
        AddScenes(manager);
        times.Round(
            state, [&] { loaded = manager.Load(folder) && loaded; },
            [&] {
                QFile file(folder + QStringLiteral("item.nolu"));
                if (file.open(QIODevice::ReadOnly)) benchmark::DoNotOptimize(file.readAll().constData());
            });
        state.PauseTiming();
        manager.Clear();
        state.ResumeTiming();
    }
    if (!loaded) state.SkipWithError("the load failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    times.SetRatio(state, "x_read");
    state.counters["us_per_item"] = times.WorkPerOperation<std::micro>(state, double(n));
}

}  // namespace

BENCHMARK(BM_CloneAndSave)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
