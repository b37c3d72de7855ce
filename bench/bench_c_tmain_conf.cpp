// The option store on 300 keys:
// - GetConfOption (the linear key search of the configuration file, under the store's lock)
//   against a QHash lookup of the same key and the same number parse; counter "x_qhash";
// - SetConfString with save (the whole file built, enciphered and rewritten) against a
//   QFile write of as many bytes as the stored file has; counter "x_qfile".
#include "c_tmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

constexpr int kKeys = 300;

// A controller with its defaults in, filled with numbered options up to 300 keys, in a
// temporary home.
struct S_Setup
{
    S_Setup()
    {
        qInstallMessageHandler(QuietMessages);
        const QString home = dir.path();
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", (home + "/Documents").toUtf8());
        qputenv("XDG_PICTURES_DIR", (home + "/Pictures").toUtf8());
        qputenv("QELLAN_COMMON_APPDATA", (home + "/common").toUtf8());
        QDir().mkpath(home + "/common");
        QCoreApplication::setOrganizationName(QStringLiteral("Qellan"));
        QCoreApplication::setApplicationName(QStringLiteral("Qellan"));
        app = new QCoreApplication(argc, argv);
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
    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    QCoreApplication* app = nullptr;  // lives until the process ends, like the controller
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
    using Clock = std::chrono::steady_clock;
    S_Setup& s = Setup();
    QStringList keys;
    for (int n : s.options) keys << MakeConfKey(n);
    Clock::duration workTime{}, referenceTime{};
    quint64 sum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int n : s.options) sum += s.main->GetConfOption(n);
        const auto t1 = Clock::now();
        for (const QString& key : keys) sum += ParseOption(s.reference.value(key));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        workTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.options.size());
    if (referenceTime.count() > 0) state.counters["x_qhash"] = double(workTime.count()) / double(referenceTime.count());
    state.counters["ns_read"] =
        std::chrono::duration<double, std::nano>(workTime).count() / (double(state.iterations()) * s.options.size());
}

void BM_SetConfStringSaved(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    S_Setup& s = Setup();
    const QByteArray bytes(int(s.storedSize), 'x');
    QFile reference(s.dir.path() + QStringLiteral("/reference.bin"));
    Clock::duration workTime{}, referenceTime{};
    int round = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.main->SetConfString(QStringLiteral("Login"), QStringLiteral("user%1@example.org").arg(round++ % 10), true);
        const auto t1 = Clock::now();
        if (reference.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reference.write(bytes);
            reference.close();
        }
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        workTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    state.counters["bytes"] = double(s.storedSize);
    if (referenceTime.count() > 0) state.counters["x_qfile"] = double(workTime.count()) / double(referenceTime.count());
}

}  // namespace

BENCHMARK(BM_GetConfOption)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetConfStringSaved)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
