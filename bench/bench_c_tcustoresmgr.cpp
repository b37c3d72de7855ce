// The theme files' table: GetPath hits on 2,000 names against QHash::value of the same keys
// (counter "x_hash", close to 1: one probe each), and the Reload of a registered theme bundle
// of 2,000 files in 50 folders against a plain recursive QDirIterator walk of the same tree
// (counter "x_walk": what the name checks and the table cost on top of the listing).
#include "benchsupport.h"
#include "c_tcustoresmgr.h"
#include "c_tpathmanager.h"
#include "tbundlepacker.h"
#include "tsystemutils.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 40;
const QString kTheme = QStringLiteral("Bench");

QString FileName(int folder, int file)
{
    return QStringLiteral("f%1_%2.png").arg(folder).arg(file);
}

// A theme bundle of small files, packed by Qt's resource compiler, registered.
QString MakeThemeBundle(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            files.insert(QStringLiteral("d%1/%2").arg(folder).arg(FileName(folder, file)), "x");
    const QString bundle = dir + QStringLiteral("/Bench_THEME.dat");
    if (!TestSupport::PackBundle(files, QStringLiteral("/Vantrel/Themes/") + kTheme, bundle) ||
        !RegisterResourceFile(bundle))
        qFatal("cannot make the theme bundle");
    return bundle;
}

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        C_TPathManager::Create()->Init();
        MakeThemeBundle(dir.path());
        C_TPathManager::SetCurrentThemeName(kTheme);
        folder = C_TPathManager::GetInstance()->GetCurrentThemeFolder();
        custo.Reload();
        for (int f = 0; f < kFolders; ++f)
            for (int file = 0; file < kFilesPerFolder; ++file) {
                const QString name = FileName(f, file);
                names << name;
                reference.insert(name, folder + QStringLiteral("d%1/").arg(f) + name);
            }
        if (!custo.Contains(names.last())) qFatal("the theme was not listed");
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    QString folder;
    C_TCustoResMgr custo;
    QStringList names;
    QHash<QString, QString> reference;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_GetPathHits(benchmark::State& state)
{
    S_Setup& s = Setup();
    BenchSupport::S_TTimes times;
    qsizetype sink = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (const QString& name : s.names) sink += s.custo.GetPath(name).size();
            },
            [&] {
                for (const QString& name : s.names) sink += s.reference.value(name).size();
            });
    }
    benchmark::DoNotOptimize(sink);
    // A round is the whole table: its manual time stays long enough to measure.
    state.counters["names"] = s.names.size();
    state.counters["ns_per_lookup"] = times.WorkPerOperation<std::nano>(state, s.names.size());
    state.counters["ns_per_hash_value"] = times.ReferencePerOperation<std::nano>(state, s.names.size());
    times.SetRatio(state, "x_hash");
}

void BM_ReloadThemeBundle(benchmark::State& state)
{
    S_Setup& s = Setup();
    BenchSupport::S_TTimes times;
    int files = 0;
    for (auto _ : state) {
        times.Round(
            state, [&] { s.custo.Reload(); },
            [&] {
                QDirIterator walk(s.folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
                while (walk.hasNext()) {
                    walk.next();
                    files += walk.fileInfo().isFile() ? 1 : 0;
                }
            });
    }
    benchmark::DoNotOptimize(files);
    state.counters["files"] = kFolders * kFilesPerFolder;
    times.SetRatio(state, "x_walk");
}
}  // namespace

BENCHMARK(BM_GetPathHits)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadThemeBundle)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
