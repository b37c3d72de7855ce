// The extraction of a package when it loads: Load of a 200-file bundle, with the two fixed
// pauses taking no time (the clock is the benchmark's), against CopyFilteredDirectory of the
// same tree alone. The ratio is what the load adds around the copy: the bridge, the version
// read and report, the libraries' pass and the removal of the previous extraction.
#include "benchsupport.h"
#include "c_tclock.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "tbundlepacker.h"
#include "tfileutils.h"
#include "tsystemutils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>

namespace {
constexpr int kBenchFiles = 200;
const QString kBenchPackage = QStringLiteral("Bench");

// Pauses take no time.
class C_TPackageBenchClock final : public I_TClock
{
public:
    qint64 WallMs() const override { return m_ms.load(std::memory_order_relaxed); }
    qint64 MonotonicMs() const override { return m_ms.load(std::memory_order_relaxed); }
    void SleepMs(int ms) override { m_ms.fetch_add(ms, std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_ms{1700000000000LL};
};

// 200 files in 10 folders: scripts and workbooks the package copies, one text in ten it
// leaves, and a version file.
bool MakeBenchBundle(const QString& target)
{
    QMap<QString, QByteArray> files{{kBenchPackage + QStringLiteral("/version.info"), "1.0.0"}};
    for (int i = 0; i < kBenchFiles - 1; ++i) {
        const QString ext = i % 10 == 9 ? QStringLiteral(".txt") : i % 10 == 8 ? QStringLiteral(".xlsx") : QStringLiteral(".lua");
        const QString name = QStringLiteral("%1/f%2/file%3%4").arg(kBenchPackage).arg(i % 10).arg(i).arg(ext);
        files.insert(name, QByteArray(2048, char('a' + i % 26)));
    }
    // Compressed, as the build packs its own bundles.
    return TestSupport::PackBundle(files, QStringLiteral("/QRCPackage"), target, true);
}

struct S_TPackageBenchSetup
{
    S_TPackageBenchSetup()
    {
        C_TClock::Set(&clock);
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        main = C_TMain::Create();
        main->Init();
        const QString userData = C_TPathManager::GetInstance()->GetUserDataFolder();
        ready = MakeBenchBundle(userData + QStringLiteral("Packages/") + kBenchPackage + QStringLiteral(".dat")) &&
                RegisterResourceFile(userData + QStringLiteral("Packages/") + kBenchPackage + QStringLiteral(".dat"));
        copyTarget = dir.path() + QStringLiteral("/copy");
    }

    QTemporaryDir dir;
    C_TPackageBenchClock clock;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
    bool ready = false;
    QString copyTarget;
};

S_TPackageBenchSetup& PackageBenchSetup()
{
    static S_TPackageBenchSetup setup;
    return setup;
}

void BM_PackageLoadAgainstCopy(benchmark::State& state)
{
    S_TPackageBenchSetup& setup = PackageBenchSetup();
    if (!setup.ready) {
        state.SkipWithError("the 200-file bundle could not be made");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        DeleteDirectory(setup.copyTarget, false);
        std::unique_ptr<C_TPackage> package(new C_TPackage(kBenchPackage));
        package->Prepare();
        times.Round(
            state, [&] { package->Load(); },
            [&] {
                CopyFilteredDirectory(QStringLiteral(":/QRCPackage/") + kBenchPackage, setup.copyTarget,
                                      QStringLiteral(".lua,.xls,.xlsx"));
            });
        // The previous extraction stays on disk: the next Load removes it, as a reload does.
        package.reset();
    }
    times.SetRatio(state, "load_over_copy");
    state.counters["load_ms"] = times.WorkPerOperation<std::milli>(state, 1);
    state.counters["copy_ms"] = times.ReferencePerOperation<std::milli>(state, 1);
}
BENCHMARK(BM_PackageLoadAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(20));
}  // namespace

BENCHMARK_MAIN();
