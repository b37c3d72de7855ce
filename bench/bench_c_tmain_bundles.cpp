// The bundles at start and their replacement:
// - the four start-up installers with every installed bundle up to date (the script
//   libraries with 40 translation files, 20 packages with their descriptions, 3 themes),
//   against QFile::copy of the same files: what the version checks save or cost each start;
// - the replacement of an installed 1 MB and 50 MB bundle (new file, check, rename, register,
//   release, register) against one QFile write of the same bytes: what the check costs;
// - ReadResourceVersion of a registered bundle, which a join makes per package, against
//   QFile(":/…").readAll() of the same resource.
#include "benchsupport.h"
#include "c_tclock.h"
#include "c_tmain.h"
#include "tbundlepacker.h"
#include "tbundleutils.h"
#include "tfileutils.h"
#include "tsystemutils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>

namespace {
// Each package makes two bundles, its own and its description, so 20 packages are 40 files.
constexpr int kPackages = 20;
constexpr int kTranslations = 40;

// Pauses take no time.
class C_TBundleBenchClock final : public I_TClock
{
public:
    qint64 WallMs() const override { return m_ms.load(std::memory_order_relaxed); }
    // Both times read the same counter, and only SleepMs moves it. Code that sleeps until a
    // deadline reaches it at once, while a loop that polls without sleeping would see no time
    // pass.
    qint64 MonotonicMs() const override { return m_ms.load(std::memory_order_relaxed); }
    void SleepMs(int ms) override { m_ms.fetch_add(ms, std::memory_order_relaxed); }

private:
    // Atomic, so one thread can sleep while another reads the time without a lock.
    std::atomic<qint64> m_ms{1700000000000LL};
};

// The fixed seed gives the same bytes in every run. Random bytes hardly compress, so a packed
// bundle stays near the size asked for, where a repeated letter would shrink to very little.
QByteArray Noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (int i = 0; i < size; ++i) bytes[i] = char(generator.bounded(256));
    return bytes;
}

// A file that cannot be opened gives an empty array, just as an empty file does; the caller cannot
// tell them apart.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct S_TBundleBenchSetup
{
    S_TBundleBenchSetup()
    {
        // Set first, so that pauses during the start of the application already take no time. The
        // clock is a member passed by address, so the setup must not move; Setup() keeps it in a
        // static.
        C_TClock::Set(&clock);
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        // The program folder the installers read, in place of the executable's.
        programFolder = dir.path() + QStringLiteral("/program/");
        // Must come before RunInstallers, which names its library file relative to this folder.
        C_TMain::SetProgramFolder(programFolder);
        ready = MakeProgramFolder();
        if (!ready) return;
        // The first run installs; every later one finds each bundle up to date.
        RunInstallers();
        // One missing file leaves ready false, so the benchmark never times installers that had in
        // fact installed nothing.
        for (const QString& file : shipped) ready = ready && QFileInfo::exists(GetAppDataLocation() + file);
    }

    // Packs one library bundle, 40 package bundles and 3 themes, 44 files in all, and returns
    // false at the first that fails. The names collected in shipped drive both the check after the
    // first install and CopyAll.
    bool MakeProgramFolder()
    {
        const QString program = programFolder;
        // This tree is packed at the root "/", so its first key becomes
        // ":/Vantrel/Main/version.info", the path RunInstallers passes for the version. The two
        // must stay the same.
        QMap<QString, QByteArray> libraries{{QStringLiteral("Vantrel/Main/version.info"), "1.0.0"},
                                            {QStringLiteral("Vantrel/Main/Main.lua"), QByteArray(4096, 'm')}};
        for (int i = 0; i < kTranslations; ++i) {
            const QString name = QStringLiteral("full_translation_l%1.qm").arg(i);
            libraries.insert(QStringLiteral("lang/") + name, QByteArray(20000, char('a' + i % 26)));
            translations << name;
        }
        if (!TestSupport::PackBundle(libraries, QStringLiteral("/"), program + QStringLiteral("nlolk.dat"))) return false;
        shipped << QStringLiteral("nlolk.dat");
        for (int i = 0; i < kPackages; ++i) {
            // For i = 3 the keys are P3 and P3_DESC, packed as Packages/P3.dat and
            // Packages/P3_DESC.dat with their contents under /QRCPackage/P3 and
            // /QRCPackage/P3_DESC.
            for (const QString& key : {QStringLiteral("P%1").arg(i), QStringLiteral("P%1_DESC").arg(i)}) {
                const QMap<QString, QByteArray> tree{{QStringLiteral("version.info"), "1.0.0"},
                                                     {QStringLiteral("data.bin"), QByteArray(50000, 'p')}};
                const QString file = QStringLiteral("Packages/") + key + QStringLiteral(".dat");
                if (!TestSupport::PackBundle(tree, QStringLiteral("/QRCPackage/") + key, program + file)) return false;
                shipped << file;
            }
        }
        for (const QString& theme : {QStringLiteral("Default"), QStringLiteral("Blue"), QStringLiteral("Green")}) {
            const QMap<QString, QByteArray> tree{{QStringLiteral("version.info"), "1.0.0"},
                                                 {QStringLiteral("tile.jpg"), QByteArray(200000, 't')}};
            // Only the file name carries the _THEME ending; the resource folder inside is the bare
            // theme name, such as /Vantrel/Themes/Blue.
            const QString file = QStringLiteral("Themes/") + theme + QStringLiteral("_THEME.dat");
            if (!TestSupport::PackBundle(tree, QStringLiteral("/Vantrel/Themes/") + theme, program + file)) return false;
            shipped << file;
        }
        return true;
    }

    static void RunInstallers()
    {
        // The library bundle goes first and the languages last, because the translation files come
        // out of that bundle.
        C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), QStringLiteral(":/Vantrel/Main/version.info"), false);
        C_TMain::InstallPackages();
        C_TMain::InstallThemes();
        C_TMain::InstallLanguages();
    }

    // The same files copied as they are, into an emptied folder.
    void CopyAll() const
    {
        const QString target = dir.path() + QStringLiteral("/copies/");
        // QFile::copy neither overwrites a file nor makes a folder. EmptyCopies must therefore run
        // before each CopyAll, or the copies fail at once and the reference looks far too fast.
        for (const QString& file : shipped) QFile::copy(programFolder + file, target + file);
        // The translations come out of the installed bundle: the reference copies them as files.
        for (const QString& name : translations)
            QFile::copy(GetAppDataLocation() + QStringLiteral("Languages/") + name,
                        target + QStringLiteral("Languages/") + name);
    }
    void EmptyCopies() const
    {
        const QString target = dir.path() + QStringLiteral("/copies/");
        DeleteDirectory(target, true);
        // mkpath also makes the missing parents, so this works in the first round, when there is
        // no copies folder yet.
        for (const char* folder : {"Packages", "Themes", "Languages"}) QDir().mkpath(target + QLatin1String(folder));
    }

    QTemporaryDir dir;
    C_TBundleBenchClock clock;
    QString programFolder;
    QApplication* app = nullptr;
    QStringList shipped;       // relative to the program folder
    QStringList translations;  // names in "Languages/"
    // Tested by BM_InstallersUpToDate alone; the other two benchmarks pack their own bundles and
    // use only the temporary folder.
    bool ready = false;
};

S_TBundleBenchSetup& Setup()
{
    static S_TBundleBenchSetup setup;
    return setup;
}

void BM_InstallersUpToDate(benchmark::State& state)
{
    S_TBundleBenchSetup& setup = Setup();
    if (!setup.ready) {
        state.SkipWithError("the program folder could not be made");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.RoundFrom(
            state, [&] { setup.EmptyCopies(); }, [] { S_TBundleBenchSetup::RunInstallers(); },
            [&] { setup.CopyAll(); });
    times.SetRatio(state, "installers/copies");
}
BENCHMARK(BM_InstallersUpToDate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(20));

void BM_ReplaceBundle(benchmark::State& state)
{
    S_TBundleBenchSetup& setup = Setup();
    const int megabytes = int(state.range(0));
    // A folder for each size: replace1 and replace50.
    const QString folder = setup.dir.path() + QStringLiteral("/replace%1/").arg(megabytes);
    const QString target = folder + QStringLiteral("Packages/Big.dat");
    const QString plain = folder + QStringLiteral("plain.bin");
    const QString versionResource = QStringLiteral(":/QRCPackage/Big/version.info");
    // The shift turns megabytes into bytes: 1 gives 1,048,576 and 50 gives 52,428,800. An int
    // holds this up to 2047 MB.
    if (!TestSupport::PackBundle({{QStringLiteral("version.info"), "1.0.0"}, {QStringLiteral("big.bin"), Noise(megabytes << 20)}},
                    QStringLiteral("/QRCPackage/Big"), target)) {
        state.SkipWithError("rcc failed");
        return;
    }
    const QByteArray bytes = ReadAll(target);
    // Registered before the first round, so that round too replaces a bundle in use. Every round
    // writes the same bytes back, which keeps the work equal.
    if (!RegisterResourceFile(target)) {
        state.SkipWithError("the bundle does not register");
        return;
    }
    BenchSupport::S_TTimes times;
    // Stays true only if every round succeeds. The call stands left of the && in the closure, so a
    // failure does not make later rounds skip the replacement.
    bool replaced = true;
    for (auto _ : state)
        times.Round(
            state, [&] { replaced = ReplaceBundleFile(target, bytes, versionResource) && replaced; },
            [&] {
                QFile file(plain);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
            });
    if (!replaced) state.SkipWithError("a replacement failed");
    times.SetRatio(state, "replace/write");
    // Both sizes use the resource path /QRCPackage/Big, so a bundle left registered here could
    // answer for the next size. It also has to go before its file is deleted, since a file still
    // in use can block that on Windows.
    UnregisterResourceFile(target);
    DeleteDirectory(folder, false);
}
BENCHMARK(BM_ReplaceBundle)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));

void BM_ReadResourceVersion(benchmark::State& state)
{
    S_TBundleBenchSetup& setup = Setup();
    const QString bundle = setup.dir.path() + QStringLiteral("/read/Packages/Joined.dat");
    const QString versionResource = QStringLiteral(":/QRCPackage/Joined/version.info");
    // The || registers the bundle only once it has been packed. Registration is needed by both
    // sides, as each reads the version through the ":/" path.
    if (!TestSupport::PackBundle({{QStringLiteral("version.info"), "2.4.7"}, {QStringLiteral("s.lua"), QByteArray(10000, 's')}},
                    QStringLiteral("/QRCPackage/Joined"), bundle) ||
        !RegisterResourceFile(bundle)) {
        state.SkipWithError("the bundle could not be made");
        return;
    }
    // One read is very short, so a round times 1,000 of them; passing the count to Round brings
    // the result back to one call.
    constexpr int kCalls = 1000;
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kCalls; ++i) {
                    // A fresh string for each call, so no result or buffer carries over;
                    // DoNotOptimize keeps the compiler from dropping the unused value.
                    QString version;
                    ReadResourceVersion(bundle, versionResource, version);
                    benchmark::DoNotOptimize(version);
                }
            },
            [&] {
                for (int i = 0; i < kCalls; ++i) {
                    QFile file(versionResource);
                    file.open(QIODevice::ReadOnly);
                    QByteArray bytes = file.readAll();
                    benchmark::DoNotOptimize(bytes);
                }
            },
            kCalls);
    times.SetRatio(state, "version/readAll");
}
BENCHMARK(BM_ReadResourceVersion)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(BenchSupport::Rounds(50));

}  // namespace

BENCHMARK_MAIN();
