// Building a property (C_TProperty construction, which names it) by kind of name: built-in,
// spline, user and custom with 1,000 custom names registered, against copying a QString of
// the name's length into a new string measured in the same run (counter "x_qstring").
#include "benchsupport.h"
#include "c_tproperty.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBatch = 100;  // properties built per round (an iteration)

quint16 g_customId = 0;

void EnsureSetUp()
{
    static bool done = false;
    if (done) return;
    done = true;
    static QTemporaryDir dir;
    BenchSupport::StartApplication<QCoreApplication>(dir.path());
    // 1,000 registered names; a name whose checksum is taken is simply refused.
    int registered = 0;
    for (int i = 0; registered < 1000; ++i) {
        const QString name = QStringLiteral("bench_custom_name_%1").arg(i);
        const QByteArray utf8 = name.toUtf8();
        // Keep the measured built-in, spline and user ids named as they are.
        const quint16 sum = qChecksum(utf8.constData(), uint(utf8.size()));
        if (sum == 5 || sum == 150 || sum == 400) continue;
        const quint16 id = C_TProperty::GeneratePropertyID(name);
        if (id == 0) continue;
        ++registered;
        if (registered == 500) g_customId = id;
    }
}

void Build(benchmark::State& state, quint16 id)
{
    EnsureSetUp();
    const QString name = C_TProperty::GetPropertyName(id);
    // The reference: a string of the same length copied into a new, unshared string.
    const QString source(name.size(), QLatin1Char('x'));
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kBatch; ++i) {
                    C_TProperty property(id, nullptr, C_TProperty::TLong, 1, false);
                    benchmark::DoNotOptimize(property.GetName().constData());
                }
            },
            [&] {
                for (int i = 0; i < kBatch; ++i) {
                    QString copy(source.constData(), source.size());
                    benchmark::DoNotOptimize(copy.constData());
                }
            });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    times.SetRatio(state, "x_qstring");
    state.SetLabel(name.toStdString());
}

void BM_BuildBuiltInName(benchmark::State& state) { Build(state, 5); }
void BM_BuildSplineName(benchmark::State& state) { Build(state, 150); }
void BM_BuildUserName(benchmark::State& state) { Build(state, 400); }
void BM_BuildCustomName(benchmark::State& state)
{
    EnsureSetUp();
    Build(state, g_customId);
}

}  // namespace

BENCHMARK(BM_BuildBuiltInName)->UseManualTime();
BENCHMARK(BM_BuildSplineName)->UseManualTime();
BENCHMARK(BM_BuildUserName)->UseManualTime();
BENCHMARK(BM_BuildCustomName)->UseManualTime();

BENCHMARK_MAIN();
