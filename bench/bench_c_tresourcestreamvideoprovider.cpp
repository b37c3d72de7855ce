// Decoded frames into video streams: four threads (as four decoders) each hand frames of their
// own stream to OnDecodedFrame at once, at 1280 × 720 and 1920 × 1080, with both render
// targets set (render targets that only take the picture). Every call holds the resource
// manager's lock for its whole work, so the four are converted one at a time. The reference
// is libyuv's I420ToARGB of the same frames alone, one after the other, into one buffer.
// Counters: "x_convert" (the four threads' wall time against the conversions alone),
// "frame_us" per frame, "longest_call_us" (the longest call of the four threads, waiting for
// the lock included) and "longest_hold_us" (the longest call when one thread runs alone,
// which is how long a call holds the manager's lock).
#include "benchcontroller.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestreamvideoprovider.h"
#include "i_tresource.h"
#include "i_tvideorender.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <api/video/i420_buffer.h>
#include <api/video/video_frame.h>
#include <libyuv/convert_argb.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {
constexpr int kThreads = 4;
constexpr int kFramesPerThread = 8;

// A render that takes the picture as a widget would before its next paint: a reference.
class C_TTakingRender final : public I_TVideoRender
{
public:
    void PushFrame(const QImage& frame) override { m_last = frame; }
    void Reset() override {}
    void Stop() override {}
    void OnSnapshot() override {}
    void SetDefaultImage(const QImage&) override {}
    QImage m_last;
};

struct S_TWorld
{
    S_TWorld()
    {
        resources = controller.main->GetResourceManager();
        resources->InitSystemResources();
        provider = resources->GetVideoStreamProvider();
        for (int i = 0; i < kThreads; ++i)
            ids.push_back(resources->CreateResource(I_TResource::TVideoStream, I_TResource::TLocal, QString(), QString(),
                                                    false, false, 0, 0));
    }
    BenchSupport::S_TController controller;
    C_TResourceManager* resources = nullptr;
    C_TResourceStreamVideoProvider* provider = nullptr;
    std::vector<quint32> ids;
};

S_TWorld& World()
{
    static S_TWorld world;
    return world;
}

// A frame of varied planes, so the conversion reads real data.
webrtc::VideoFrame Frame(int width, int height, int seed)
{
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) buffer->MutableDataY()[y * buffer->StrideY() + x] = quint8(x + y + seed);
    std::memset(buffer->MutableDataU(), 90 + seed, size_t(buffer->StrideU()) * buffer->ChromaHeight());
    std::memset(buffer->MutableDataV(), 200 - seed, size_t(buffer->StrideV()) * buffer->ChromaHeight());
    return webrtc::VideoFrame::Builder().set_video_frame_buffer(buffer).build();
}

void Raise(std::atomic<qint64>& longest, qint64 ns)
{
    qint64 seen = longest.load();
    while (ns > seen && !longest.compare_exchange_weak(seen, ns)) {}
}

void BM_OnDecodedFrame(benchmark::State& state)
{
    S_TWorld& world = World();
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    std::vector<webrtc::VideoFrame> frames;
    for (int i = 0; i < kThreads; ++i) frames.push_back(Frame(width, height, i * 7));
    C_TTakingRender renders[kThreads][2];
    std::vector<quint8> reference(size_t(width) * height * 4);

    // One thread alone: each call holds the lock from its start to its end.
    std::atomic<qint64> longestHold{0};
    for (int n = 0; n < BenchSupport::Rounds(20); ++n) {
        const auto t0 = BenchSupport::Clock::now();
        world.provider->OnDecodedFrame(world.ids[0], frames[0], &renders[0][0], &renders[0][1]);
        Raise(longestHold, std::chrono::duration_cast<std::chrono::nanoseconds>(BenchSupport::Clock::now() - t0).count());
    }

    std::atomic<qint64> longestCall{0};
    std::atomic<int> refused{0};
    BenchSupport::S_TTimes times;
    quint64 sink = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                std::vector<std::thread> decoders;
                for (int i = 0; i < kThreads; ++i)
                    decoders.emplace_back([&, i] {
                        for (int n = 0; n < kFramesPerThread; ++n) {
                            const auto t0 = BenchSupport::Clock::now();
                            if (!world.provider->OnDecodedFrame(world.ids[size_t(i)], frames[size_t(i)], &renders[i][0],
                                                                &renders[i][1]))
                                ++refused;
                            Raise(longestCall, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   BenchSupport::Clock::now() - t0)
                                                   .count());
                        }
                    });
                for (std::thread& decoder : decoders) decoder.join();
            },
            [&] {
                for (int i = 0; i < kThreads; ++i)
                    for (int n = 0; n < kFramesPerThread; ++n) {
                        rtc::scoped_refptr<webrtc::I420BufferInterface> planes =
                            frames[size_t(i)].video_frame_buffer()->ToI420();
                        libyuv::I420ToARGB(planes->DataY(), planes->StrideY(), planes->DataU(), planes->StrideU(),
                                           planes->DataV(), planes->StrideV(), reference.data(), width * 4, width,
                                           height);
                        sink += reference[size_t(n)];
                    }
            });
    }
    benchmark::DoNotOptimize(sink);
    if (refused.load() > 0) state.SkipWithError("a frame was refused");
    const int perRound = kThreads * kFramesPerThread;
    state.SetItemsProcessed(int64_t(state.iterations()) * perRound);
    state.counters["frame_us"] = times.WorkPerOperation<std::micro>(state, perRound);
    state.counters["reference_frame_us"] = times.ReferencePerOperation<std::micro>(state, perRound);
    state.counters["longest_call_us"] = double(longestCall.load()) / 1000.0;
    state.counters["longest_hold_us"] = double(longestHold.load()) / 1000.0;
    times.SetRatio(state, "x_convert");
}
BENCHMARK(BM_OnDecodedFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(30));

}  // namespace

BENCHMARK_MAIN();
