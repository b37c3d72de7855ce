// The disk cache's Store with an index of 1000 entries: the picture written aside and
// renamed, then the whole index enciphered and rewritten, against writing the picture's
// file alone; counter "x_file" shows what the index rewrite adds to every store.
#include "benchsupport.h"
#include "c_tmirelcache.h"
#include "c_tpathmanager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
const int kIndexEntries = BenchSupport::SmokeOr(1000, 20);
constexpr int kPictureBytes = 20000;

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        C_TPathManager::Create()->Init();
        C_TMirelCache::Create();
        cache = C_TMirelCache::GetInstance();
        cache->Init();
        for (int i = 0; i < kIndexEntries; ++i)
            cache->Store(QStringLiteral("Room#%1").arg(i), QByteArray(16, 'p'), QStringLiteral("sha%1").arg(i));
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    C_TMirelCache* cache = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_StoreWithLargeIndex(benchmark::State& state)
{
    S_Setup& s = Setup();
    const QByteArray picture(kPictureBytes, 'x');
    QFile reference(C_TMirelCache::GetCacheFolder() + QStringLiteral("reference.bin"));
    BenchSupport::S_TTimes times;
    int round = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] { s.cache->Store(QStringLiteral("Room#%1").arg(round % kIndexEntries), picture, QString::number(round)); },
            [&] {
                if (reference.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    reference.write(picture);
                    reference.close();
                }
            });
        ++round;
    }
    state.counters["entries"] = kIndexEntries;
    times.SetRatio(state, "x_file");
}
}  // namespace

BENCHMARK(BM_StoreWithLargeIndex)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
