// What the item exchange adds to what it applies.
// - RET_UPDATE_ITEM with a 10-property change record, the drag case (one every 40 ms per
//   dragged item and user, about 3,000 a second with 120 users), handed to
//   C_TClientSynchItem::ReceiveMessage, against decoding the same message from its frame
//   (counter "x_decode"); "apply_us" is one application.
// - ALL_TABLE of 5,000 items through the exchange (the merge into the item manager with the
//   scene and script objects of its new-item hook), against the base merge of the same list
//   into a bare synchronised-item manager (counter "x_basemerge"); "peak_kib" is the growth
//   of the resident peak during one application, "list_kib" the message's size.
#include "benchsupport.h"
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_tsynchitem.h"
#include "s_talltable.h"
#include "s_tretupdateitem.h"
#include "titemrecord.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr quint32 kFirstItem = 3355443;
constexpr quint32 kScene = 50;
constexpr quint64 kSender = 0x77;
constexpr int kTableItems = 5000;
constexpr int kProperties = 10;

struct S_TExchangeSetup
{
    S_TExchangeSetup()
    {
        BenchSupport::StartApplication<QApplication>(home.path());
        main = C_TMain::Create();
        main->Init();
        items = dynamic_cast<C_TItemManager*>(main->GetItemManager());
        synch = C_TClientSynchItem::GetInstance();
        AddScene();
    }
    void AddScene()
    {
        if (items && !items->ItemExists(kScene)) items->AddItem(new C_TItem(items, kScene));
    }

    QTemporaryDir home;
    C_TMain* main = nullptr;
    C_TItemManager* items = nullptr;
    C_TClientSynchItem* synch = nullptr;
};

S_TExchangeSetup& Setup()
{
    static S_TExchangeSetup setup;
    return setup;
}

// Ten properties: the position and size a drag changes, and eight others.
void FillProperties(C_TItem* item, int seed)
{
    for (quint16 id = 1; id <= kProperties; ++id) {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = item->CreateProperty(id, C_TProperty::TDouble, 4, false);
        for (int i = 0; i < 4; ++i) p->SetDouble(i, float(seed * 10 + id + i), true);
    }
}

// The frame of a RET_UPDATE_ITEM carrying the change record of all ten properties.
QByteArray UpdateFrame(C_TItemManager* items, quint32 id, int seed)
{
    C_TItem copy(items, id);
    copy.SetType(C_TItem::TypeLayer);
    copy.SetParentID(kScene);
    FillProperties(&copy, 0);
    copy.SerializeChangeRecord();
    copy.SetModified(false);
    FillProperties(&copy, seed);
    for (quint16 p = 1; p <= kProperties; ++p) copy.MarkPropertyChanged(p);
    S_TRetUpdateItem message;
    message.m_senderId = kSender;
    message.m_itemID = id;
    message.m_buff = copy.SerializeChangeRecord();
    return S_TMessage::ToByte(&message);
}

void BM_RetUpdateItemAgainstDecoding(benchmark::State& state)
{
    S_TExchangeSetup& setup = Setup();
    if (!setup.items || !setup.synch) {
        state.SkipWithError("no item manager or exchange");
        return;
    }
    auto* item = new C_TItem(setup.items, kFirstItem);
    item->SetType(C_TItem::TypeLayer);
    item->SetParentID(kScene);
    FillProperties(item, 0);
    setup.items->AddItem(item);
    const QByteArray frames[2] = {UpdateFrame(setup.items, kFirstItem, 1), UpdateFrame(setup.items, kFirstItem, 2)};
    std::unique_ptr<S_TMessage> messages[2] = {std::unique_ptr<S_TMessage>(S_TMessage::CreateMessageFromByte(frames[0], 0)),
                                               std::unique_ptr<S_TMessage>(S_TMessage::CreateMessageFromByte(frames[1], 0))};
    if (!messages[0] || !messages[1]) {
        state.SkipWithError("the update does not decode");
        return;
    }
    BenchSupport::S_TTimes times;
    int turn = 0;
    for (auto _ : state) {
        const int i = turn++ & 1;
        times.Round(
            state, [&] { setup.synch->ReceiveMessage(messages[i].get()); },
            [&] {
                std::unique_ptr<S_TMessage> decoded(S_TMessage::CreateMessageFromByte(frames[i], 0));
                benchmark::DoNotOptimize(decoded.get());
            });
    }
    float x = 0;
    if (!item->FindProperty(1) || !item->FindProperty(1)->GetDouble(0, x) || x < 10)
        state.SkipWithError("the update was not applied");
    times.SetRatio(state, "x_decode");
    state.counters["apply_us"] = times.WorkPerOperation<std::micro>(state, 1);
    setup.items->RemoveItem(kFirstItem);
    setup.items->ProcessPendingItems(false);
}

// ---- the whole table ---------------------------------------------------------------------

// The base manager with plain synchronised items: the merge without the table items' hooks.
class C_TBareSynchManager final : public C_TSynchCommonManager
{
public:
    I_TSynchItem* NewItem() override { return new C_TSynchItem(); }
    I_TSerialize* Clone() const override { return nullptr; }
};

QByteArray TableRecord(quint32 id)
{
    S_TItemRecord record;
    record.m_id = id;
    record.m_type = C_TItem::TypeLayer;
    record.m_className = id == C_TItem::ItemReferencer ? QString() : QStringLiteral("Card");
    record.m_hasZone = true;
    record.m_zone = 2;
    record.m_parentID = kScene;
    for (quint16 p = 1; p <= kProperties; ++p) {
        C_TProperty property(p, nullptr, C_TProperty::TDouble, 4, true);
        for (int i = 0; i < 4; ++i) property.SetDouble(i, float(id % 1000 + i));
        record.m_entries.append({p, property.Serialize()});
    }
    return TItemRecord::Write(record);
}

void AppendU16(QByteArray& out, int value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}
void AppendU32(QByteArray& out, int value)
{
    AppendU16(out, value & 0xFFFF);
    AppendU16(out, (value >> 16) & 0xFFFF);
}

// The item list: the referencer and 5,000 cards.
const QByteArray& TableList()
{
    static QByteArray list;
    if (!list.isEmpty()) return list;
    list.append(char(3));
    AppendU16(list, kTableItems + 1);
    for (int i = 0; i <= kTableItems; ++i) {
        const QByteArray record = TableRecord(i == 0 ? C_TItem::ItemReferencer : kFirstItem + quint32(i));
        AppendU16(list, record.size());
        list.append(record);
    }
    return list;
}

qint64 StatusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_AllTableAgainstBaseMerge(benchmark::State& state)
{
    S_TExchangeSetup& setup = Setup();
    if (!setup.items || !setup.synch) {
        state.SkipWithError("no item manager or exchange");
        return;
    }
    const QByteArray& list = TableList();
    S_TAllTable table;
    QByteArray body;
    AppendU32(body, list.size());
    body += list;
    QByteArray resources(1, char(3));
    AppendU16(resources, 0);
    AppendU32(body, resources.size());
    body += resources;
    table.m_buff = body;

    BenchSupport::S_TTimes times;
    qint64 peakGrowth = 0;
    bool complete = true;
    for (auto _ : state) {
        C_TBareSynchManager bare;
        ResetPeak();
        const qint64 before = StatusKiB("VmRSS:");
        times.Round(
            state, [&] { setup.synch->ReceiveMessage(&table); }, [&] { bare.Deserialize(list); });
        state.PauseTiming();
        peakGrowth = qMax(peakGrowth, StatusKiB("VmHWM:") - before);
        complete = complete && setup.items->GetItemIDs().size() >= kTableItems + 1;
        bare.Clear();
        setup.items->Clear();
        setup.AddScene();
        state.ResumeTiming();
    }
    if (!complete) state.SkipWithError("the table did not merge whole");
    state.SetItemsProcessed(int64_t(state.iterations()) * kTableItems);
    times.SetRatio(state, "x_basemerge");
    state.counters["peak_kib"] = double(peakGrowth);
    state.counters["list_kib"] = double(list.size()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_RetUpdateItemAgainstDecoding)->UseManualTime();
BENCHMARK(BM_AllTableAgainstBaseMerge)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
