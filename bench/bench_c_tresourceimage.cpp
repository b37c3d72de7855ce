// A picture file loaded as the resource loads it: C_TResourceImage::LoadRessource of a
// 4096 × 4096 PNG with its bit mask and five reduced copies, against QImageReader::read of
// the same file. Counter "x_read" is the whole load against the bare decode; "share_decode",
// "share_mask" and "share_copies" split one load into the decode (with the pixmap), the mask
// and the five scalings, each as a fraction of their sum.
#include "benchsupport.h"
#include "c_tbitmask.h"
#include "c_tresourceimage.h"
#include "c_ttexture.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int kSide = 4096;

struct S_ImageSetup
{
    S_ImageSetup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        // Gradients with a soft alpha edge: a PNG that takes real work to decode.
        QImage image(kSide, kSide, QImage::Format_ARGB32);
        for (int y = 0; y < kSide; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kSide; ++x)
                row[x] = qRgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF, x < 64 ? x * 4 : 255);
        }
        path = dir.path() + QStringLiteral("/large.png");
        image.save(path, "PNG");
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    QString path;
};

S_ImageSetup& ImageSetup()
{
    static S_ImageSetup setup;
    return setup;
}

void BM_LoadRessource(benchmark::State& state)
{
    S_ImageSetup& s = ImageSetup();
    BenchSupport::S_TTimes times;
    quint64 sink = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // No manager: the texture and mask are freed with the image.
                C_TResourceImage image(nullptr, I_TResource::TLocal);
                image.SetID(406008700);
                image.SetPath(s.path);
                image.SetReducedCopies(true);
                C_TTexture* texture = image.GetPixmap();
                sink += texture ? quint64(texture->width()) : 0;
            },
            [&] {
                QImageReader reader(s.path);
                sink += quint64(reader.read().width());
            });
    }
    benchmark::DoNotOptimize(sink);
    times.SetRatio(state, "x_read");
}

// The three parts of one load, timed one after the other on the same picture.
void BM_LoadRessourceShares(benchmark::State& state)
{
    S_ImageSetup& s = ImageSetup();
    BenchSupport::Clock::duration decode{};
    BenchSupport::Clock::duration mask{};
    BenchSupport::Clock::duration copies{};
    quint64 sink = 0;
    for (auto _ : state) {
        const auto t0 = BenchSupport::Clock::now();
        QImageReader reader(s.path);
        C_TTexture texture(QPixmap::fromImage(reader.read()));
        const auto t1 = BenchSupport::Clock::now();
        std::unique_ptr<C_TBitMask> bits(C_TBitMask::FromAlphaMask(&texture));
        const auto t2 = BenchSupport::Clock::now();
        texture.BuildReducedCopies();
        const auto t3 = BenchSupport::Clock::now();
        decode += t1 - t0;
        mask += t2 - t1;
        copies += t3 - t2;
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
        sink += quint64(bits->GetWordCount()) + quint64(texture.GetReducedTexture(4)->width());
    }
    benchmark::DoNotOptimize(sink);
    const double total = double((decode + mask + copies).count());
    if (total > 0) {
        state.counters["share_decode"] = double(decode.count()) / total;
        state.counters["share_mask"] = double(mask.count()) / total;
        state.counters["share_copies"] = double(copies.count()) / total;
    }
}
}  // namespace

BENCHMARK(BM_LoadRessource)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));
BENCHMARK(BM_LoadRessourceShares)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));

BENCHMARK_MAIN();
