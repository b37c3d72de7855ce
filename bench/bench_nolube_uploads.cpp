// The two whole-file uploads of the back-end client against the fake back end (started here):
// - BM_SendLogFile/MB and BM_UpdatePackageVersion/MB: one upload of a file of MB megabytes,
//   against reading the same file and Base64-encoding it alone; counter "x_read_base64".
//   "rss_growth_mb" is the resident-set peak of one upload above the resident set before it,
//   "reference_rss_growth_mb" the same for the reference: the whole-file JSON body holds the
//   file several times over (bytes, Base64 text, JSON text, the request body).
// One iteration each: the synchronous request's 25 ms poll paces the upload, so a 50 MB file
// takes minutes.
#include "benchsupport.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "tapihostpool.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {
// kB of a line of /proc/self/status ("VmRSS:", "VmHWM:").
qint64 StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix(field);
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stoll(line.substr(prefix.size()));
    return 0;
}

// Restarts the peak of the resident set at the current size (Linux 4.0 and later).
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// MB of peak growth of the work.
template <typename Work>
double PeakGrowthMb(Work&& work)
{
    ResetPeak();
    const qint64 before = StatusKb("VmRSS:");
    work();
    return double(StatusKb("VmHWM:") - before) / 1024.0;
}

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        backend.Start(dir.path() + QStringLiteral("/backend"));
        main = C_TMain::Create();
        main->Init();
        SetApiHosts({backend.host});
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
    }

    QString File(int megabytes)
    {
        const QString path = dir.path() + QStringLiteral("/upload-%1.bin").arg(megabytes);
        if (!QFile::exists(path)) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < block.size(); ++i) block[i] = char((i * 31 + 7) & 0xFF);
            for (int i = 0; i < megabytes; ++i) file.write(block);
        }
        return path;
    }

    QTemporaryDir dir;
    QApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    C_TMain* main = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

qint64 ReadAndEncode(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromLatin1(file.readAll().toBase64());
    return text.size();
}

template <typename Upload>
void RunUpload(benchmark::State& state, Upload&& upload)
{
    S_Setup& s = Setup();
    const QString path = s.File(int(state.range(0)));
    BenchSupport::S_TTimes times;
    int failures = 0;
    double growth = 0;
    double referenceGrowth = 0;
    for (auto _ : state) {
        times.Round(
            state, [&] { growth = std::max(growth, PeakGrowthMb([&] { failures += upload(path) != 0; })); },
            [&] {
                referenceGrowth = std::max(referenceGrowth, PeakGrowthMb([&] { benchmark::DoNotOptimize(ReadAndEncode(path)); }));
            });
    }
    state.counters["failures"] = failures;
    state.counters["rss_growth_mb"] = growth;
    state.counters["reference_rss_growth_mb"] = referenceGrowth;
    times.SetRatio(state, "x_read_base64");
}

void BM_SendLogFile(benchmark::State& state)
{
    RunUpload(state, [](const QString& path) {
        return C_TNoluBE::Get()->SendLogFile(path, QStringLiteral("SentData/SendLog/prod/_TRANSIT_"), false);
    });
}

void BM_UpdatePackageVersion(benchmark::State& state)
{
    RunUpload(state, [](const QString& path) {
        return C_TNoluBE::Get()->UpdatePackageVersion(QStringLiteral("P1"), QStringLiteral("1.0.1"), path);
    });
}
}  // namespace

namespace {
// 10 and 50 MB; a smoke run uploads one.
void UploadSizes(benchmark::internal::Benchmark* b)
{
    if (BenchSupport::Smoke())
        b->Arg(1);
    else
        b->Arg(10)->Arg(50);
}
}  // namespace

BENCHMARK(BM_SendLogFile)->Apply(UploadSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpdatePackageVersion)->Apply(UploadSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
