// Merging an item list of 5,000 table items of 10 properties (every tenth with two members)
// into an empty item manager, against writing the same list from the merged manager in the
// same run (counter "x_write"); "peak_kib" is the growth of the resident peak during one
// merge, "list_kib" the list's size.
#include "benchsupport.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "titemrecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 5000;
constexpr int kProperties = 10;

QByteArray PropertyBytes(quint16 id, int seed)
{
    C_TProperty property(id, nullptr, id % 2 ? C_TProperty::TDouble : C_TProperty::TLong, 4, true);
    for (int i = 0; i < 4; ++i) {
        if (id % 2)
            property.SetDouble(i, float(seed + i) * 0.5f);
        else
            property.SetLong(i, seed + i);
    }
    return property.Serialize();
}

QByteArray ItemRecord(quint32 id, int members)
{
    S_TItemRecord record;
    record.m_id = id;
    record.m_type = 1;
    record.m_className = QStringLiteral("Card");
    record.m_hasZone = true;
    record.m_zone = 2;
    record.m_parentID = 50;
    record.m_flagWords = {0x10};
    for (quint16 p = 1; p <= kProperties; ++p) record.m_entries.append({p, PropertyBytes(p, int(id % 1000))});
    for (int m = 0; m < members; ++m) record.m_members.append(ItemRecord(id + 100000 + quint32(m), 0));
    return TItemRecord::Write(record);
}

const QByteArray& List()
{
    static QByteArray list;
    if (!list.isEmpty()) return list;
    static QTemporaryDir dir;
    BenchSupport::StartApplication<QCoreApplication>(dir.path());
    list.append(char(3));
    list.append(char(kItems & 0xFF)).append(char(kItems >> 8));
    for (int i = 0; i < kItems; ++i) {
        const QByteArray record = ItemRecord(3355443u + quint32(i), i % 10 == 0 ? 2 : 0);
        list.append(char(record.size() & 0xFF)).append(char(record.size() >> 8));
        list.append(record);
    }
    return list;
}

// A KiB figure of the process status ("VmRSS:" ...); 0 when it cannot be read.
qint64 StatusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Resident peak in KiB since the last reset of the peak.
qint64 PeakKiB()
{
    return StatusKiB("VmHWM:");
}

qint64 ResidentKiB()
{
    return StatusKiB("VmRSS:");
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_MergeItemList(benchmark::State& state)
{
    const QByteArray& list = List();
    BenchSupport::S_TTimes times;
    qint64 peakGrowth = 0;
    bool merged = true;
    for (auto _ : state) {
        C_TItemManager manager(nullptr, nullptr);
        ResetPeak();
        const qint64 before = ResidentKiB();
        times.Round(
            state, [&] { merged = manager.Deserialize(list) && merged; },
            [&] {
                const QByteArray written = manager.Serialize();
                benchmark::DoNotOptimize(written.constData());
            });
        peakGrowth = qMax(peakGrowth, PeakKiB() - before);
        state.PauseTiming();
        manager.Clear();
        state.ResumeTiming();
    }
    if (!merged) state.SkipWithError("the list did not merge");
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
    state.SetBytesProcessed(int64_t(state.iterations()) * list.size());
    times.SetRatio(state, "x_write");
    state.counters["peak_kib"] = double(peakGrowth);
    state.counters["list_kib"] = double(list.size()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_MergeItemList)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
