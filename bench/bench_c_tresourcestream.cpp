// The stream handover: 4 producer threads each hand a 1920 × 1080 picture to their stream
// 30 times a second (SetFrame, as decoders and screen capture do), and the GUI thread takes
// every changed stream's latest picture (TakeChanged, GetTexture: the pixmap made on the GUI
// thread included). The reference is a plain QImage moved into a pixmap on the GUI thread,
// without buffers or lock. Counters: "x_move" (handover against the plain move),
// "handover_us" per picture taken, and "longest_setframe_us", the longest a producer spent
// in SetFrame, which is how long the GUI thread held a stream's lock at most, plus the
// producer's own assignment.
#include "benchsupport.h"
#include "c_tresourcevideostream.h"
#include "c_ttexture.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
constexpr int kProducers = 4;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / 30);

struct S_StreamSetup
{
    S_StreamSetup() { app = BenchSupport::StartApplication<QApplication>(dir.path()); }
    QTemporaryDir dir;
    QApplication* app = nullptr;
};

S_StreamSetup& StreamSetup()
{
    static S_StreamSetup setup;
    return setup;
}

QImage Frame(int producer)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(producer * 80, 200, 200));
    return image;
}

void BM_StreamHandover(benchmark::State& state)
{
    StreamSetup();
    std::vector<std::unique_ptr<C_TResourceVideoStream>> streams;
    for (int i = 0; i < kProducers; ++i) streams.push_back(std::make_unique<C_TResourceVideoStream>(nullptr));
    std::atomic<bool> stop{false};
    std::atomic<qint64> longestSetFrameNs{0};
    std::vector<std::thread> producers;
    for (int i = 0; i < kProducers; ++i)
        producers.emplace_back([&, i] {
            const QImage source = Frame(i);
            auto next = BenchSupport::Clock::now();
            while (!stop.load()) {
                // A new picture each frame, as a decoder makes one: its copy is the
                // producer's cost, not the handover's.
                QImage picture = source.copy();
                const auto t0 = BenchSupport::Clock::now();
                streams[size_t(i)]->SetFrame(picture);
                const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(BenchSupport::Clock::now() - t0).count();
                qint64 seen = longestSetFrameNs.load();
                while (ns > seen && !longestSetFrameNs.compare_exchange_weak(seen, ns)) {}
                next += kFramePeriod;
                std::this_thread::sleep_until(next);
            }
        });

    const QImage reference = Frame(9);
    BenchSupport::S_TTimes times;
    qint64 handovers = 0;
    quint64 sink = 0;
    for (auto _ : state) {
        // One GUI step: wait (bounded) until a stream has a new picture, take every one.
        const auto waitEnd = BenchSupport::Clock::now() + std::chrono::milliseconds(200);
        std::vector<bool> changed(streams.size(), false);
        bool any = false;
        while (!any && BenchSupport::Clock::now() < waitEnd) {
            for (size_t k = 0; k < streams.size(); ++k)
                if (streams[k]->TakeChanged()) changed[k] = any = true;
            if (!any) std::this_thread::yield();
        }
        QImage plain = reference.copy();
        int taken = 0;
        times.Round(
            state,
            [&] {
                for (size_t k = 0; k < streams.size(); ++k) {
                    if (!changed[k]) continue;
                    C_TTexture* texture = streams[k]->GetTexture();
                    if (texture) {
                        sink += quint64(texture->width());
                        ++taken;
                    }
                }
            },
            [&] {
                QPixmap pixmap = QPixmap::fromImage(std::move(plain));
                sink += quint64(pixmap.width());
            });
        handovers += taken;
    }
    stop.store(true);
    for (std::thread& t : producers) t.join();
    benchmark::DoNotOptimize(sink);
    times.SetRatio(state, "x_move");
    if (handovers > 0)
        state.counters["handover_us"] =
            std::chrono::duration<double, std::micro>(times.m_work).count() / double(handovers);
    state.counters["longest_setframe_us"] = double(longestSetFrameNs.load()) / 1000.0;
}
}  // namespace

BENCHMARK(BM_StreamHandover)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(120);

BENCHMARK_MAIN();
