// The hit-test mask of a picture, C_TBitMask::FromAlphaMask, on ARGB pictures of 1024² and
// 4096², against one plain pass that reads the same sampled pixels (one per 2 × 2 cell) into
// a bit array: counter "x_plain" is what the mask's bounds checks and picture access add.
#include "benchsupport.h"
#include "c_tbitmask.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
struct S_Setup
{
    S_Setup() { app = BenchSupport::StartApplication<QApplication>(dir.path()); }
    QTemporaryDir dir;
    QApplication* app = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

// Half the pixels opaque, in stripes, so both branches of the test run.
QPixmap Picture(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) row[x] = qRgba(x & 0xFF, y & 0xFF, 0x40, ((x / 6 + y / 10) & 1) ? 0xFF : 0x00);
    }
    return QPixmap::fromImage(image);
}

void BM_FromAlphaMask(benchmark::State& state)
{
    Setup();
    const int side = int(state.range(0));
    const QPixmap pixmap = Picture(side);
    const int cellsPerRow = (side + 1) / 2;
    const int rows = (side + 1) / 2;
    std::vector<quint32> bits(size_t(cellsPerRow) * rows / 32 + 1);
    BenchSupport::S_TTimes times;
    quint64 sink = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                std::unique_ptr<C_TBitMask> mask(C_TBitMask::FromAlphaMask(&pixmap));
                sink += mask->Test(side / 2, side / 2);
            },
            [&] {
                // The picture as the mask reads it, then the sampled alpha bytes into bits.
                const QImage image = pixmap.toImage();
                std::fill(bits.begin(), bits.end(), 0u);
                const uchar* data = image.constBits();
                const qsizetype bpl = image.bytesPerLine();
                for (int r = 0; r < rows; ++r) {
                    const uchar* row = data + qsizetype(2 * r) * bpl;
                    const size_t base = size_t(r) * size_t(cellsPerRow);
                    for (int c = 0; c < cellsPerRow; ++c)
                        if (row[size_t(c) * 8 + 3] > 20) bits[(base + size_t(c)) / 32] |= 1u << ((base + size_t(c)) % 32);
                }
                sink += bits[bits.size() / 2];
            });
    }
    benchmark::DoNotOptimize(sink);
    state.counters["side"] = side;
    times.SetRatio(state, "x_plain");
}
}  // namespace

BENCHMARK(BM_FromAlphaMask)->Arg(1024)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
