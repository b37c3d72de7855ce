// Applying a change record, the drag case: RET_UPDATE_ITEM's record for an item of 10
// properties whose position and size changed, read into the receiver's table item, whose
// stand-in scene object follows (SetData, IsEqual, OnPropertyChanged). Against memcpy of the
// same bytes (counter "x_memcpy") and against the plain synchronised item reading the same
// record (counter "x_synchitem"); "apply_us" is one application, to be set against a tenth
// of the 30 ms tick for the 120 seats of one logical frame. Writing the change record and
// the full record of the same item, against memcpy of the result.
#include "benchsupport.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tsynchitem.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr quint32 kItem = 3355443;

struct S_TWorld
{
    S_TWorld()
    {
        static QTemporaryDir home;
        static QGuiApplication* app = BenchSupport::StartApplication<QGuiApplication>(home.path());
        (void)app;
        if (!C_TRendererView2DM::GetInstance()) C_TRendererView2DM::Create();
        // The scenes the items' objects are built in.
        if (!C_TRendererView2DM::GetInstance()->GetDisplay()) C_TRendererView2DM::GetInstance()->Init();
        manager = std::make_unique<C_TItemManager>(nullptr, nullptr);
        manager->AddItem(new C_TItem(manager.get(), 50));
    }
    ~S_TWorld() { manager->Clear(); }

    // An item of 10 properties under scene item 50; the position and size differ by seed.
    C_TItem* Item(int seed)
    {
        auto* item = new C_TItem(manager.get(), kItem + quint32(manager->GetItemIDs().size()));
        item->SetType(C_TItem::TypeLayer);
        item->SetParentID(50);
        Fill(item, seed);
        for (quint16 id = 200; id < 208; ++id) {
            C_TProperty* p = item->CreateProperty(id, C_TProperty::TLong, 4, false);
            for (int i = 0; i < 4; ++i) p->SetLong(i, id + i, true);
        }
        manager->AddItem(item);
        return item;
    }
    static void Fill(C_TItem* item, int seed)
    {
        C_TProperty* position = item->FindProperty(1);
        if (!position) position = item->CreateProperty(1, C_TProperty::TDouble, 4, false);
        C_TProperty* size = item->FindProperty(8);
        if (!size) size = item->CreateProperty(8, C_TProperty::TDouble, 2, false);
        for (int i = 0; i < 4; ++i) position->SetDouble(i, float(seed * 10 + i), true);
        size->SetDouble(0, float(100 + seed), true);
        size->SetDouble(1, float(50 + seed), true);
    }

    std::unique_ptr<C_TItemManager> manager;
};

// The two change records a drag alternates between, with the item ids of the receiver.
struct S_TDrag
{
    explicit S_TDrag(S_TWorld& world)
    {
        C_TItem* sender = world.Item(0);
        receiver = world.Item(0);
        receiver->CreateSceneObject(false, false);
        // The receiver's own id in the records, as its copy of the item carries it.
        const quint32 id = receiver->GetID();
        C_TItem copy(world.manager.get(), id);
        copy.Deserialize(sender->SerializeFullRecord().replace(1, 4, reinterpret_cast<const char*>(&id), 4));
        for (int seed : {1, 2}) {
            copy.SerializeChangeRecord();
            copy.SetModified(false);
            S_TWorld::Fill(&copy, seed);
            copy.MarkPropertyChanged(8);
            copy.MarkPropertyChanged(1);
            records[seed - 1] = copy.SerializeChangeRecord();
        }
    }
    C_TItem* receiver = nullptr;
    QByteArray records[2];
};

// The receiver applies the two drag records in turn, one a round, against the reference
// given the same record.
template <typename Reference>
BenchSupport::S_TTimes ApplyDragRounds(benchmark::State& state, S_TDrag& drag, Reference reference)
{
    BenchSupport::S_TTimes times;
    int turn = 0;
    for (auto _ : state) {
        const QByteArray& record = drag.records[turn++ & 1];
        times.Round(
            state, [&] { benchmark::DoNotOptimize(drag.receiver->Deserialize(record)); },
            [&] { reference(record); });
    }
    return times;
}

void BM_ApplyDragAgainstMemcpy(benchmark::State& state)
{
    S_TWorld world;
    S_TDrag drag(world);
    if (!drag.receiver->GetSceneObject() || !drag.receiver->Deserialize(drag.records[1])) {
        state.SkipWithError("the receiver has no scene object or refuses the drag");
        return;
    }
    QByteArray copy(drag.records[0].size(), '\0');
    const BenchSupport::S_TTimes times = ApplyDragRounds(state, drag, [&](const QByteArray& record) {
        std::memcpy(copy.data(), record.constData(), size_t(record.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
    times.SetRatio(state, "x_memcpy");
    state.counters["apply_us"] = times.WorkPerOperation<std::micro>(state, 1);
}

void BM_ApplyDragAgainstSynchItem(benchmark::State& state)
{
    S_TWorld world;
    S_TDrag drag(world);
    C_TSynchItem plain;
    plain.Deserialize(drag.records[0]);
    const BenchSupport::S_TTimes times = ApplyDragRounds(
        state, drag, [&](const QByteArray& record) { benchmark::DoNotOptimize(plain.Deserialize(record)); });
    times.SetRatio(state, "x_synchitem");
}

template <typename Write>
void WriteAgainstMemcpy(benchmark::State& state, Write write)
{
    S_TWorld world;
    C_TItem* item = world.Item(3);
    const QByteArray result = write(item);
    QByteArray copy(result.size(), '\0');
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { benchmark::DoNotOptimize(write(item).constData()); },
            [&] {
                std::memcpy(copy.data(), result.constData(), size_t(result.size()));
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
    }
    times.SetRatio(state, "x_memcpy");
    state.SetBytesProcessed(int64_t(state.iterations()) * result.size());
}

void BM_WriteChangeRecord(benchmark::State& state)
{
    WriteAgainstMemcpy(state, [](C_TItem* item) {
        // The drag's two changed properties, every time.
        item->MarkPropertyChanged(8);
        item->MarkPropertyChanged(1);
        return item->SerializeChangeRecord();
    });
}

void BM_WriteFullRecord(benchmark::State& state)
{
    WriteAgainstMemcpy(state, [](C_TItem* item) { return item->SerializeFullRecord(); });
}

}  // namespace

BENCHMARK(BM_ApplyDragAgainstMemcpy)->UseManualTime();
BENCHMARK(BM_ApplyDragAgainstSynchItem)->UseManualTime();
BENCHMARK(BM_WriteChangeRecord)->UseManualTime();
BENCHMARK(BM_WriteFullRecord)->UseManualTime();

BENCHMARK_MAIN();
