// The option store on 300 keys:
// - GetConfOption (the linear key search of the configuration file, under the store's lock)
//   against a QHash lookup of the same key and the same number parse; counter "x_qhash";
// - SetConfString with save (the whole file built, enciphered and rewritten) against a
//   QFile write of as many bytes as the stored file has; counter "x_qfile".
#include "benchsupport.h"
#include "c_tmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kKeys = 300;

// A controller with its defaults in, filled with numbered options up to 300 keys, in a
// temporary home.
struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        main = C_TMain::Create();
        main->SetDefaultConf();
        for (int n = 100; main->GetClientConf().GetKeys().size() < kKeys; ++n) {
            main->SetConfOption(n, n * 7);
            options << n;
        }
        for (const QString& key : main->GetClientConf().GetKeys()) reference.insert(key, main->GetConfString(key));
        main->SaveConf();
        QFile stored(main->GetClientConf().GetPath());
        storedSize = stored.size();
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    C_TMain* main = nullptr;
    QList<int> options;              // every numbered option added, in key order
    QHash<QString, QString> reference;
    qint64 storedSize = 0;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

quint32 ParseOption(const QString& text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? quint32(value) : 0;
}

// Each round reads every added option once: the keys sit at every depth of the list.
void BM_GetConfOption(benchmark::State& state)
{
    S_Setup& s = Setup();
    QStringList keys;
    for (int n : s.options) keys << MakeConfKey(n);
    BenchSupport::S_TTimes times;
    quint64 sum = 0;
    for (auto _ : state) {
        times.Round(
            state, [&] { for (int n : s.options) sum += s.main->GetConfOption(n); },
            [&] { for (const QString& key : keys) sum += ParseOption(s.reference.value(key)); });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.options.size());
    times.SetRatio(state, "x_qhash");
    state.counters["ns_read"] = times.WorkPerOperation<std::nano>(state, s.options.size());
}

void BM_SetConfStringSaved(benchmark::State& state)
{
    S_Setup& s = Setup();
    const QByteArray bytes(int(s.storedSize), 'x');
    QFile reference(s.dir.path() + QStringLiteral("/reference.bin"));
    BenchSupport::S_TTimes times;
    int round = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                s.main->SetConfString(QStringLiteral("Login"), QStringLiteral("user%1@example.org").arg(round++ % 10),
                                      true);
            },
            [&] {
                if (reference.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    reference.write(bytes);
                    reference.close();
                }
            });
    }
    state.counters["bytes"] = double(s.storedSize);
    times.SetRatio(state, "x_qfile");
}

}  // namespace

BENCHMARK(BM_GetConfOption)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetConfStringSaved)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
