// Decoded frames of four streams from four decoder threads at once, while the GUI thread
// rebinds the renders and ends two of the streams: every frame is converted once, none lands
// after its stream's end, and the resources are all freed.
#include "c_ttestwatchdog.h"
#include "c_tvideostreamworld.h"
#include "i_tvideorender.h"

#include <QImage>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Probe = C_TWRTCVideoDecoderProbe;

// A render that several threads may call: its frames and whether one came after Stop.
class C_TCountingRender final : public I_TVideoRender
{
public:
    void PushFrame(const QImage& frame) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames;
        if (m_stopped) ++m_afterStop;
        // What a render would do with the view: read it while the call lasts.
        if (!frame.isNull()) m_lastBlue = qBlue(frame.pixel(frame.width() - 1, frame.height() - 1));
    }
    void Reset() override {}
    void Stop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    void OnSnapshot() override {}
    void SetDefaultImage(const QImage&) override {}

    int Frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    int AfterStop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_afterStop;
    }

private:
    std::mutex m_mutex;
    int m_frames = 0;
    int m_afterStop = 0;
    bool m_stopped = false;
    int m_lastBlue = -1;
};

class VideoStreamThreads : public C_TVideoStreamWorld
{
};

TEST_F(VideoStreamThreads, FramesFromFourThreadsLandOnceAndNeverAfterTheirStreamsEnd)
{
    constexpr int kStreams = 4;
    constexpr int kFrames = 60;
    C_TTestWatchdog watchdog(std::chrono::seconds(50), "four video streams");
    const int aliveBefore = Alive("C_TResource");
    quint32 ids[kStreams];
    C_TCountingRender renders[kStreams];
    C_TWRTCVideoDecoder* decoders[kStreams];
    for (int i = 0; i < kStreams; ++i) {
        ids[i] = NewStream();
        Enter(0xC000 + quint64(i), quint8(4 + i), ids[i]);
        m_main->SetVideoRender(4 + i, &renders[i]);
        decoders[i] = Start(ids[i]);
        ASSERT_NE(decoders[i], nullptr);
        ASSERT_EQ(decoders[i]->GetRender(), &renders[i]);
    }
    // Streams of different sizes, one of them the largest: frames of every size are converted
    // into one buffer per stream at a time.
    const QSize sizes[kStreams] = {{1920, 1080}, {640, 480}, {320, 240}, {1280, 720}};
    std::atomic<int> fed{0};
    std::vector<std::thread> feeders;
    for (int i = 0; i < kStreams; ++i) {
        feeders.emplace_back([&, i] {
            for (int n = 0; n < kFrames; ++n) {
                Probe::Hand(*decoders[i], Probe::Frame(sizes[i].width(), sizes[i].height(), quint8(16 + n * 3), 128, 128));
                ++fed;
                // Some frames pile up, some go one at a time.
                if (n % 7 == 0) Probe::WaitHanded(*decoders[i], n + 1);
            }
        });
    }
    // The GUI thread meanwhile: rebinds, and ends streams 0 and 2 half-way.
    bool ended[kStreams] = {};
    while (fed.load() < kStreams * kFrames) {
        m_videos->UpdateRenders();
        for (int i : {0, 2}) {
            if (!ended[i] && Probe::Handed(*decoders[i]) >= kFrames / 2) {
                m_videos->RemoveResource(ids[i]);
                ended[i] = true;
                // From here the stream's picture must not change.
                Stream(ids[i])->TakeChanged();
            }
        }
        std::this_thread::yield();
    }
    for (std::thread& feeder : feeders) feeder.join();
    for (int i : {0, 2})
        if (!ended[i]) {
            m_videos->RemoveResource(ids[i]);
            ended[i] = true;
            Stream(ids[i])->TakeChanged();
        }
    for (int i : {1, 3}) ASSERT_TRUE(Probe::WaitHanded(*decoders[i], kFrames)) << i;

    for (int i = 0; i < kStreams; ++i) {
        const int handed = Probe::Handed(*decoders[i]);
        const int taken = Probe::Taken(*decoders[i]);
        EXPECT_EQ(taken, handed) << i << ": every frame handed over is a picture of the stream";
        EXPECT_EQ(renders[i].Frames(), taken) << i << ": converted once, pushed once";
        EXPECT_EQ(renders[i].AfterStop(), 0) << i;
        if (ended[i] && (i == 0 || i == 2)) {
            EXPECT_TRUE(decoders[i]->IsEnded()) << i;
            EXPECT_LE(handed, kFrames) << i;
            EXPECT_FALSE(Stream(ids[i])->TakeChanged()) << i << ": nothing landed after the end";
        } else {
            EXPECT_EQ(handed, kFrames) << i;
        }
        EXPECT_EQ(Stream(ids[i])->GetWidth(), sizes[i].width()) << i;
    }

    // The streams go and the provider with them while frames are still on their way: the
    // frames find no stream, and the provider's end waits for the decoders' threads.
    for (int n = 0; n < 20; ++n)
        for (int i : {1, 3}) Probe::Hand(*decoders[i], Probe::Frame(64, 48, 200, 128, 128));
    for (quint32 id : ids) EXPECT_TRUE(m_resources->DeleteResource(id));
    EXPECT_EQ(Alive("C_TResource"), aliveBefore);
    m_resources->Reset();
    EXPECT_EQ(m_resources->GetVideoStreamProvider(), nullptr);
    for (int i = 0; i < kStreams; ++i) m_main->RemoveVideoRender(&renders[i]);
}

}  // namespace
