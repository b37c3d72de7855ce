// The item manager's checking pass (ProcessPendingItems(true): RemoveInvalidItems, CheckItem
// of every item, the scene objects of the ready ones brought up to date) over 1,000, 5,000 and
// 20,000 layer items under a scene, each with its scene object and one in ten marked modified,
// against a bare walk of the same live map that looks every item up (counter "x_walk").
// "pass_us" is one pass; "tick_share" its part of the 30 ms tick.
#include "benchsupport.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr quint32 kFirstItem = 3355443;
constexpr double kTickUs = 30000.0;

struct S_TTable
{
    explicit S_TTable(int count)
    {
        static QTemporaryDir home;
        static QGuiApplication* app = BenchSupport::StartApplication<QGuiApplication>(home.path());
        (void)app;
        if (!C_TRendererView2DM::GetInstance()) C_TRendererView2DM::Create();
        // The scenes the items' objects are built in.
        if (!C_TRendererView2DM::GetInstance()->GetDisplay()) C_TRendererView2DM::GetInstance()->Init();
        manager = std::make_unique<C_TItemManager>(nullptr, nullptr);
        manager->AddItem(new C_TItem(manager.get(), C_TItem::ItemSceneFirst));
        for (int i = 0; i < count; ++i) {
            auto* item = new C_TItem(manager.get(), kFirstItem + quint32(i));
            item->SetType(C_TItem::TypeLayer);
            item->SetParentID(C_TItem::ItemSceneFirst);
            C_TProperty* position = item->CreateProperty(1, C_TProperty::TDouble, 4, false);
            for (int k = 0; k < 4; ++k) position->SetDouble(k, float(i + k), true);
            manager->AddItem(item);
        }
        manager->ProcessPendingItems(true);
    }
    ~S_TTable() { manager->Clear(); }

    // One in ten items changed since the last pass, as a busy table has them.
    void MarkSome()
    {
        const QList<quint32> ids = manager->GetItemIDs();
        for (int i = 0; i < ids.size(); i += 10)
            if (C_TItem* item = manager->GetTableItem(ids.at(i))) item->SetModified(true);
    }

    std::unique_ptr<C_TItemManager> manager;
};

void BM_CheckingPassAgainstWalk(benchmark::State& state)
{
    S_TTable table(int(state.range(0)));
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        table.MarkSome();
        times.Round(
            state, [&] { table.manager->ProcessPendingItems(true); },
            [&] {
                // The reference: the same map walked, each item looked up and asked one thing.
                int modified = 0;
                for (quint32 id : table.manager->GetItemIDs())
                    if (C_TItem* item = table.manager->GetTableItem(id)) modified += item->IsModified() ? 1 : 0;
                benchmark::DoNotOptimize(modified);
            });
    }
    times.SetRatio(state, "x_walk");
    const double passUs = times.WorkPerOperation<std::micro>(state, 1);
    state.counters["pass_us"] = passUs;
    state.counters["tick_share"] = passUs / kTickUs;
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_CheckingPassAgainstWalk)->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime();

BENCHMARK_MAIN();
