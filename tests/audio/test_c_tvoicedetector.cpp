// The voice detector: one WebRTC detector serves the four levels, each judging as a detector
// made for that level alone.
#include "c_tvoicedetector.h"
#include "taudiosignals.h"

#include <common_audio/vad/include/webrtc_vad.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
// 2 s of 10-ms frames: a 440 Hz burst every other 300 ms, then noise of a rising level.
std::vector<std::vector<qint16>> Frames()
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<std::vector<qint16>> frames;
    for (int f = 0; f < 200; ++f) {
        std::vector<qint16> frame(480);
        for (int i = 0; i < 480; ++i) {
            const double t = double(f * 480 + i) / 48000;
            double v = f < 100 ? ((f / 30) % 2 == 0 ? 8000 * std::sin(2 * AudioSignals::kPi * 440 * t) : 0)
                               : 30.0 * (f - 100) * noise(random);
            frame[size_t(i)] = qint16(std::clamp(v, -32768.0, 32767.0));
        }
        frames.push_back(frame);
    }
    return frames;
}

// What a detector made for one level alone answers to every frame.
std::vector<int> Alone(int level, const std::vector<std::vector<qint16>>& frames)
{
    VadInst* vad = WebRtcVad_Create();
    WebRtcVad_Init(vad);
    WebRtcVad_set_mode(vad, level);
    std::vector<int> out;
    for (const auto& frame : frames) out.push_back(WebRtcVad_Process(vad, 48000, frame.data(), frame.size()));
    WebRtcVad_Free(vad);
    return out;
}
}  // namespace

TEST(VoiceDetector, EachLevelJudgesAsADetectorOfItsOwn)
{
    const auto frames = Frames();
    for (int level = 0; level <= 3; ++level) {
        const std::vector<int> expected = Alone(level, frames);
        C_TVoiceDetector detector;
        std::vector<int> got;
        for (const auto& frame : frames) got.push_back(detector.Process(level, frame.data(), int(frame.size())));
        EXPECT_EQ(got, expected) << "level " << level;
        EXPECT_GE(std::count(got.begin(), got.begin() + 30, 1), 20) << "the burst is voice at level " << level;

        // After a reset (the engine's StopAudio), the same answers again.
        detector.Reset();
        got.clear();
        for (const auto& frame : frames) got.push_back(detector.Process(level, frame.data(), int(frame.size())));
        EXPECT_EQ(got, expected) << "level " << level << " after Reset";
    }
}

TEST(VoiceDetector, OutOfRangeLevelsAndMissingSamplesAreErrors)
{
    C_TVoiceDetector detector;
    const std::vector<qint16> frame(480, 0);
    for (int level : {-1, 4, 100}) EXPECT_EQ(detector.Process(level, frame.data(), 480), -1) << level;
    EXPECT_EQ(detector.Process(3, nullptr, 480), -1);
    EXPECT_EQ(detector.Process(3, frame.data(), 480), 0);
}
