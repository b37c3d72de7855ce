// The audio engine on the step device: Init, the capture path (level, detection, ring,
// hangover, Opus, headers), the playout path (mix, local clips), the raw recording, the
// device choice and the slots.
#include "c_taudiodevicemaker.h"
#include "c_taudioroomlinkrecorder.h"
#include "c_tengineundertest.h"
#include "c_topusencoder.h"
#include "c_tpulseserver.h"
#include "c_tsequenceraudioadd.h"
#include "c_tstepaudiodevice.h"
#include "c_ttestclock.h"
#include "c_tvoicedetector.h"
#include "c_twrtcaudioimpl.h"
#include "taudioenginelines.h"
#include "taudiosignals.h"
#include "testsupport.h"
#include "tloglevellines.h"

#include <api/audio_codecs/opus/audio_decoder_opus.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {
using AudioSignals::Db;
using AudioSignals::Energy;
using AudioSignals::ToneEnergy;

// A detector whose answer for each callback the test scripts; frame k is callback k.
class C_TScriptedDetector final : public C_TVoiceDetector
{
public:
    explicit C_TScriptedDetector(std::function<int(int)> answer) : m_answer(std::move(answer)) {}
    int Process(int level, const qint16*, int) override
    {
        m_levels.push_back(level);
        // The counter goes up before the call, so the script sees 1 for the first callback, not 0.
        return m_answer(++m_frame);
    }
    // Does nothing, so that a reset by the engine does not restart the script's frame numbers.
    void Reset() override {}
    std::vector<int> m_levels;

private:
    std::function<int(int)> m_answer;
    int m_frame = 0;
};

// The decoder is static and keeps its state from call to call, so the result depends on the
// packets decoded before. The 5760 samples are 120 ms at 48 kHz, the longest Opus packet. An error
// gives an empty vector, since a negative count is raised to 0.
std::vector<qint16> Decode(const QByteArray& payload)
{
    static std::unique_ptr<webrtc::AudioDecoder> decoder =
        webrtc::AudioDecoderOpus::MakeAudioDecoder(webrtc::AudioDecoderOpus::Config());
    std::vector<qint16> out(5760);
    webrtc::AudioDecoder::SpeechType type;
    const int n = decoder->Decode(reinterpret_cast<const uint8_t*>(payload.constData()), size_t(payload.size()),
                                  48000, out.size() * sizeof(qint16), out.data(), &type);
    out.resize(size_t(std::max(n, 0)));
    return out;
}

// Runs the engine on a device that moves only when a test calls Step, with a test clock, a
// recording link and the mixer around it. A test first changes options, the device or the makers,
// then calls Start, then steps and looks at what was sent, played or logged.
class AudioEngine : public ::testing::Test, public C_TEngineUnderTest
{
public:
    void SetUp() override
    {
        m_device = C_TStepAudioDevice::Create();
        m_device->m_clock = &*m_clock;
        m_device->m_recordingNames = QStringList({QStringLiteral("Mic A"), QStringLiteral("Mic B")});
        m_device->m_recordingGuids = QStringList({QStringLiteral("a"), QStringLiteral("b")});
        m_device->m_playingNames = QStringList({QStringLiteral("Out A"), QStringLiteral("Out B")});
        m_device->m_playingGuids = QStringList({QStringLiteral("oa"), QStringLiteral("ob")});
        // Key 52 is the switch for voice detection. It is off here, so packets go out whatever the
        // microphone gives; the detection tests set it to 1 before Start.
        m_options = {{2, 70}, {4, 70}, {52, 0}};
        // The maker hands out the fixture's own device, so m_device in a test is the very object
        // that the engine drives.
        C_TAudioDeviceMaker::Set([this] { return rtc::scoped_refptr<webrtc::AudioDeviceModule>(m_device); });
        m_mixer.Reset();
    }
    void TearDown() override
    {
        // The engine stops first, while the device and the makers it was built with are still in
        // place. Clearing both makers keeps one test's device or detector from reaching the next.
        Stop();
        C_TAudioDeviceMaker::Set({});
        C_TVoiceDetector::SetMaker({});
    }

    void Start(bool audio = true) { StartEngine(audio); }
    void Stop() { StopEngine(); }
    // One step is one 10-ms callback in each direction: 480 samples at 48 kHz. Two steps fill one
    // packet of 960 samples.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) m_device->Step();
    }
    // The phase comes from the running sample index i, so the tone goes on without a jump from one
    // callback to the next.
    void Sine(double hz, double amplitude)
    {
        m_device->m_microphone = [hz, amplitude](qint64 i) {
            return qint16(std::lround(amplitude * std::sin(2 * AudioSignals::kPi * hz * double(i) / 48000)));
        };
    }

    C_TScopedTestClock m_clock;
    rtc::scoped_refptr<C_TStepAudioDevice> m_device;
    // Takes the samples read in the thread test, so that those reads have a use.
    qint64 m_sampleSum = 0;
};
}  // namespace

TEST_F(AudioEngine, InitLogsItsStepsAndStartAudioStartsBothDirections)
{
    // With false the engine is built but its audio is not started, which lets the test see Init's
    // lines apart from those of StartAudio.
    Start(false);
    const QStringList lines = TestLogLines::TakeLevelAndText();
    const QStringList expected = TestSupport::AudioEngineInitLines("0-0", "0-0");
    QStringList ours;
    for (const QString& line : lines)
        if (line.contains(QLatin1String("C_TWRTCAudioImpl::"))) ours << line;
    // The whole filtered list is compared, so an extra, absent or reordered line of the engine
    // fails, while lines from other classes do not matter.
    EXPECT_EQ(ours, expected) << lines.join('\n').toStdString();
    EXPECT_FALSE(m_device->IsRecording());

    Call([this] { m_engine->StartAudio(); });
    EXPECT_TRUE(m_device->IsRecording());
    EXPECT_TRUE(m_device->IsPlaying());
    const QStringList started = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(started.contains("LOG2 C_TWRTCAudioImpl::StartAudio() StartPlayout ok"));
    EXPECT_TRUE(started.contains("LOG2 C_TWRTCAudioImpl::StartAudio() StartRecording ok"));
    Steps(3);
    const QStringList first = TestLogLines::TakeLevelAndText();
    // Three callbacks ran, yet the line about the first frame may appear just once.
    EXPECT_EQ(first.count("LOG1 C_TWRTCAudioImpl::RecordedDataIsAvailable First audio frame : get 480 samples."), 1);
}

TEST_F(AudioEngine, WithoutADeviceModuleInitEndsAtStepFourAndShutReturns)
{
    // Replaces the fixture's maker with one that returns a null module. It has to be set before
    // Start, because Init asks for the module.
    C_TAudioDeviceMaker::Set([] { return rtc::scoped_refptr<webrtc::AudioDeviceModule>(); });
    Start();
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("ERROR C_TWRTCAudioImpl::Init( cannot create AudioDeviceModule  "
                               "webrtc::AudioDeviceModule::kPlatformDefaultAudio"));
    EXPECT_FALSE(lines.contains("LOG2 C_TWRTCAudioImpl::Init() END"));
    EXPECT_FALSE(m_engine->HasDeviceModule());
    EXPECT_TRUE(m_engine->GetRecordingDevices().isEmpty());
    Stop();  // returns: the loop quits without a module too
}

TEST_F(AudioEngine, WithoutDetectionEveryPacketIsSentWithItsHeader)
{
    Start();
    Sine(1000, 10000);
    Steps(40);
    const auto sent = m_link.Sent();
    // 40 steps of 480 samples are 19200 samples, which make 20 packets of 960.
    ASSERT_EQ(sent.size(), 20u);
    for (size_t i = 0; i < sent.size(); ++i) {
        const auto& s = sent[i];
        ASSERT_TRUE(s.m_headerRead);
        EXPECT_EQ(s.m_sessionId, 0x1122334455667788ULL);
        EXPECT_EQ(s.m_header.m_payloadType, 1);
        EXPECT_FALSE(s.m_header.m_marker);
        EXPECT_FALSE(s.m_header.m_comfortNoise);
        EXPECT_EQ(s.m_header.m_channels, 1);
        EXPECT_EQ(s.m_header.m_frameType, 1);
        EXPECT_EQ(s.m_header.m_ssrc, 3u);
        EXPECT_EQ(s.m_header.m_sequenceNumber, quint16(i));
        // The timestamp counts the samples up to the end of the packet: the first has 960, the
        // second 1920. Sequence numbers start at 0.
        EXPECT_EQ(s.m_header.m_timestamp, quint32(960 * (i + 1)));
        EXPECT_EQ(s.m_counter, s.m_header.m_timestamp);
        EXPECT_EQ(Decode(s.m_payload).size(), 960u);
    }
    // The decoded tone, after the encoder's start.
    std::vector<qint16> decoded;
    // The first five packets, 100 ms, are left out of the tone measurement.
    for (size_t i = 5; i < sent.size(); ++i) {
        const auto d = Decode(sent[i].m_payload);
        decoded.insert(decoded.end(), d.begin(), d.end());
    }
    const double tone = ToneEnergy(decoded, 1000);
    // 20 dB means that the tone holds at least 100 times the energy of everything else. The floor
    // of 1.0 keeps a remainder at or near zero from upsetting the division.
    EXPECT_GE(Db(tone / std::max(1.0, Energy(decoded.data(), decoded.size()) - tone)), 20.0);
    // Speaking is marked once for each callback, not once for each packet: 40 marks against 20
    // packets.
    EXPECT_EQ(m_link.m_speakingMarks.load(), 40);
    EXPECT_GT(m_lastVoice.load(), 0);
}

TEST_F(AudioEngine, SendConditionsHoldPacketsBackAndTheTimestampContinues)
{
    // Each case closes one condition and opens it again, so the packets are held back by that
    // condition alone.
    const struct
    {
        const char* name;
        std::function<void(AudioEngine*, bool)> set;
    } cases[] = {
        {"cannot send", [](AudioEngine* t, bool off) { t->m_link.m_canSend = !off; }},
        {"muted", [](AudioEngine* t, bool off) { t->Call([t, off] { t->m_engine->MuteMicro(off); }); }},
        {"not allowed", [](AudioEngine* t, bool off) { t->Call([t, off] { t->m_engine->SetAllowMic(!off); }); }},
    };
    Start();
    Sine(1000, 8000);
    // Four steps send two packets, so the first value of last is 1920.
    Steps(4);
    quint32 last = m_link.Sent().back().m_header.m_timestamp;
    for (const auto& c : cases) {
        c.set(this, true);
        const size_t before = m_link.Sent().size();
        // Six callbacks would have made three packets.
        Steps(6);
        EXPECT_EQ(m_link.Sent().size(), before) << c.name;
        c.set(this, false);
        Steps(2);
        const auto sent = m_link.Sent();
        ASSERT_EQ(sent.size(), before + 1) << c.name;
        // Time spent held back is not counted: after 1920 the next packet has 2880, although six
        // callbacks went by in between. Silence dropped by the detector is different, as the next
        // test shows, for there the timestamp moves on.
        EXPECT_EQ(sent.back().m_header.m_timestamp, last + 960) << c.name;
        last = sent.back().m_header.m_timestamp;
    }
}

TEST_F(AudioEngine, DetectionHoldsFivePacketsAndSendsFiftyMoreAfterTheVoice)
{
    auto* detector = new C_TScriptedDetector([](int k) { return k >= 21 && k <= 40 ? 1 : 0; });
    // The engine's unique_ptr takes ownership, and the raw pointer stays with the test only to
    // read m_levels. The maker may run once per test, because a second run would give the same
    // object a second owner.
    C_TVoiceDetector::SetMaker([detector] { return std::unique_ptr<C_TVoiceDetector>(detector); });
    m_options[52] = 1;
    Start();
    Sine(440, 8000);
    // Callbacks 1 to 20 are silent by the script, so their ten packets are not sent.
    Steps(20);
    EXPECT_TRUE(m_link.Sent().empty());
    Steps(2);
    auto sent = m_link.TakeSent();
    // Callbacks 21 and 22 are voiced and complete one packet. The five packets before it go out
    // first, so the start of a word is not cut off.
    ASSERT_EQ(sent.size(), 6u);
    // The newest packet ends at callback 22, and 22 x 480 = 10560. The five held ones lie 960
    // apart before it, back to 5760. Sequence numbers still begin at 0, so the dropped silence
    // leaves no gap in them.
    const quint32 held[] = {5760, 6720, 7680, 8640, 9600, 10560};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sent[i].m_header.m_timestamp, held[i]) << i;
        EXPECT_EQ(sent[i].m_header.m_sequenceNumber, quint16(i)) << i;
    }
    // Frames 23-40 voiced, 41 voiced after 40, then the hangover: packets of 42 to 140 go.
    Steps(140 - 22);
    sent = m_link.TakeSent();
    ASSERT_FALSE(sent.empty());
    // The packets ending at callbacks 42, 44 and so on to 140 are the 50 of the hangover, and the
    // last one ends at sample 67200.
    EXPECT_EQ(sent.back().m_header.m_timestamp, 480u * 140);
    // Callbacks 141 and 142 make the 51st packet after the voice, which is not sent.
    Steps(2);
    EXPECT_TRUE(m_link.TakeSent().empty());
    // No level was set before this, so 3 is what the engine starts with.
    EXPECT_EQ(detector->m_levels.front(), 3);

    // Levels outside 0..3 are ignored.
    Call([this] {
        m_engine->SetVADLevel(4);
        m_engine->SetVADLevel(-1);
    });
    EXPECT_EQ(m_engine->GetVADLevel(), 3);
    Call([this] { m_engine->SetVADLevel(1); });
    EXPECT_EQ(m_engine->GetVADLevel(), 1);
}

TEST_F(AudioEngine, AnErrorOfTheDetectorCountsAsVoice)
{
    // The microphone was given no tone here, so it is the detector's -1 that lets both packets
    // through. A failing detector must not silence the speaker.
    auto* detector = new C_TScriptedDetector([](int) { return -1; });
    C_TVoiceDetector::SetMaker([detector] { return std::unique_ptr<C_TVoiceDetector>(detector); });
    m_options[52] = 1;
    Start();
    Steps(4);
    EXPECT_EQ(m_link.Sent().size(), 2u);
}

// The level does not grow in proportion to the span: 6553 gives 30, 20000 gives 60 and the full
// 65535 gives 104.
TEST(AudioEngineLevel, LevelOfTheFrameSpan)
{
    const struct
    {
        qint16 max, min;
        int level;
    } cases[] = {{0, 0, 0}, {3276, -3277, 30}, {10000, -10000, 60}, {32767, -32768, 104}};
    for (const auto& c : cases) EXPECT_EQ(C_TWRTCAudioImpl::Level(c.max, c.min), c.level) << c.max;
}

TEST_F(AudioEngine, ASlotCalledOffTheEnginesThreadWritesOneErrorLineAndStillRuns)
{
    Start(false);
    TestLogLines::TakeLevelAndText();
    m_engine->SetVADLevel(2);  // on the test's thread, not the engine's
    // The second call from the wrong thread must add no line, which is why exactly one is expected
    // below.
    m_engine->SetVADLevel(2);
    // The call is reported but not refused: the new level is in force.
    EXPECT_EQ(m_engine->GetVADLevel(), 2);
    Call([this] { m_engine->SetVADLevel(1); });  // on the engine's: nothing more
    EXPECT_EQ(m_engine->GetVADLevel(), 1);
    QStringList off;
    for (const QString& line : TestLogLines::TakeLevelAndText())
        if (line.endsWith(QLatin1String(" called off its thread"))) off << line;
    ASSERT_EQ(off.size(), 1) << off.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(off[0].startsWith(QLatin1String("ERROR ")) && off[0].contains(QLatin1String("C_TWRTCAudioImpl::SetVADLevel(")))
        << off[0].toStdString();
}

TEST_F(AudioEngine, DeviceChoiceStopsAndRestartsTheAudio)
{
    Start();
    TestLogLines::TakeLevelAndText();
    Call([this] { m_engine->SetRecordingDevice(1); });
    QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("LOG1 C_TWRTCAudioImpl::SetRecordingDevice() InitMicrophone Mic B"));
    EXPECT_TRUE(lines.contains("LOG2 C_TWRTCAudioImpl::StartAudio() StartRecording ok"));
    EXPECT_EQ(m_device->SelectedRecording(), 1);
    // Choosing the device already in use must not restart the audio, as that would interrupt the
    // sound for nothing.
    Call([this] { m_engine->SetRecordingDevice(1); });
    EXPECT_FALSE(TestLogLines::TakeLevelAndText().contains("LOG2 C_TWRTCAudioImpl::StartAudio() StartRecording ok"));
    // Index 7 lies outside the list of two, and the engine falls back to the first device.
    Call([this] { m_engine->SetRecordingDevice(7); });
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TWRTCAudioImpl::SetRecordingDevice() InitMicrophone Mic A"));
    Call([this] { m_engine->SetRecordingDevice(-1); });
    Call([this] { m_engine->SetRecordingDevice(-1); });
    // -1 stands for the default device. The second identical choice logs nothing, so the count is
    // 1.
    EXPECT_EQ(TestLogLines::TakeLevelAndText().count("LOG1 C_TWRTCAudioImpl::SetRecordingDevice() InitMicrophone default device"), 1);
    Call([this] { m_engine->SetPlayingDevice(1); });
    lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("LOG1 C_TWRTCAudioImpl::SetPlayingDevice() InitPlayout Out B"));
    EXPECT_TRUE(m_device->IsPlaying());

    // While stopped a choice only selects.
    Call([this] {
        // Stop and choice share one Call, so both run on the engine's thread with nothing from the
        // test in between.
        m_engine->StopAudio();
        m_engine->SetPlayingDevice(-1);
    });
    lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("LOG1 C_TWRTCAudioImpl::SetPlayingDevice() InitPlayout default"));
    EXPECT_FALSE(lines.contains("LOG2 C_TWRTCAudioImpl::StartAudio() StartPlayout ok"));
    EXPECT_FALSE(m_device->IsPlaying());

    EXPECT_EQ(m_engine->GetRecordingDevices(), QStringList({"Mic A", "Mic B"}));
    EXPECT_EQ(m_engine->GetPlayingDevices(), QStringList({"Out A", "Out B"}));
}

TEST_F(AudioEngine, WithTheDefaultEntryIndexZeroIsTheDefaultDevice)
{
    // With this option the list begins with an entry for the default device, so index 0 means what
    // -1 means without it. The repeated choice is again ignored.
    m_options[50] = 1;
    Start();
    TestLogLines::TakeLevelAndText();
    Call([this] {
        m_engine->SetRecordingDevice(0);
        m_engine->SetRecordingDevice(0);
    });
    EXPECT_EQ(TestLogLines::TakeLevelAndText().count("LOG1 C_TWRTCAudioImpl::SetRecordingDevice() InitMicrophone default device"), 1);
}

TEST_F(AudioEngine, SlotsMutesRightsAndVolumes)
{
    m_options[2] = 150;
    Start();
    // The device scale ends at 65535, and 99 % of that, cut to a whole number, is 64879. The
    // option's 150 is therefore limited and not passed on.
    EXPECT_EQ(m_device->MicVolume(), 64879u);  // 99 % at construction
    TestLogLines::TakeLevelAndText();
    Call([this] {
        m_engine->MuteMicro(true);
        m_engine->MuteSpeaker(false);
        m_engine->SetAllowMic(false);
        // Repeated on purpose: an unchanged right is not logged again, so one line is expected.
        m_engine->SetAllowMic(false);
        m_engine->SetMicroVolume(70);
        m_engine->SetSpeakerVolume(1000000);
    });
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("SIGNIFICANT Micro OFF"));
    EXPECT_TRUE(lines.contains("SIGNIFICANT Speaker ON"));
    EXPECT_EQ(lines.count("LOG1  C_TWRTCAudioImpl::SetAllowMic false"), 1);
    // 70 % of 65535 is 45874.5, cut to 45874. The speaker's 1000000 ends at the top of the scale.
    EXPECT_EQ(m_device->MicVolume(), 45874u);
    EXPECT_EQ(m_device->SpeakerVolume(), 65535u);
    EXPECT_TRUE(m_engine->IsMicroMuted());
}

TEST_F(AudioEngine, TheTargetBitrateChangesThePacketSizeAndZeroStillSends)
{
    Start();
    Sine(1000, 10000);
    // Sets a bitrate, lets 40 callbacks pass and throws their packets away, then averages the
    // payload sizes over the next 100 callbacks. It returns 0.0 if nothing was sent, so the check
    // for bitrate 0 below proves that packets still go out.
    auto meanSize = [this](int bitrate) {
        Call([this, bitrate] { m_engine->SetTargetBitrate(bitrate); });
        Steps(40);  // the encoder settles
        m_link.TakeSent();
        Steps(100);
        const auto sent = m_link.TakeSent();
        double total = 0;
        for (const auto& s : sent) total += s.m_payload.size();
        return sent.empty() ? 0.0 : total / double(sent.size());
    };
    const double low = meanSize(16000);
    const double high = meanSize(64000);
    EXPECT_GT(high, low);
    EXPECT_GT(meanSize(0), 0.0);
    EXPECT_EQ(m_engine->GetTargetBitrate(), 0);
}

TEST_F(AudioEngine, RemoteAudioIsPlayedOnlyWhileTheRoomPlays)
{
    C_TAudioDeviceMaker::Set([this] { return rtc::scoped_refptr<webrtc::AudioDeviceModule>(m_device); });
    Start();
    m_mixer.AddClient(1);
    // One remote packet stream: the local engine's own packets, fed back as client 1.
    Sine(1000, 10000);
    // Each call measures a fresh 600 ms, because the played samples are cleared first. Every
    // packet that the engine sends is given to the mixer before the next step, so the remote
    // stream keeps pace with the playout.
    auto playedEnergy = [this] {
        m_device->ClearPlayed();
        for (int i = 0; i < 60; ++i) {
            m_device->Step();
            for (auto& s : m_link.TakeSent()) {
                S_TRtpHeader h = s.m_header;
                // The engine's own packets carry source 3. They are renumbered to 1, the client
                // added to the mixer above.
                h.m_ssrc = 1;
                m_mixer.RtpData(reinterpret_cast<const quint8*>(s.m_payload.constData()), s.m_payload.size(), h, 0);
            }
        }
        const auto played = m_device->Played();
        return Energy(played.data(), played.size());
    };
    EXPECT_GT(playedEnergy(), 0.0);
    m_link.m_tableRunning = false;
    EXPECT_EQ(playedEnergy(), 0.0);
    // Each condition is restored before the next is closed, so each silence has a single cause.
    // The last measurement shows that sound returns once all are open.
    m_link.m_tableRunning = true;
    Call([this] { m_engine->MuteSpeaker(true); });
    EXPECT_EQ(playedEnergy(), 0.0);
    Call([this] {
        m_engine->MuteSpeaker(false);
        m_engine->SetAllowSpeaker(false);
    });
    EXPECT_EQ(playedEnergy(), 0.0);
    Call([this] { m_engine->SetAllowSpeaker(true); });
    EXPECT_GT(playedEnergy(), 0.0);
}

TEST_F(AudioEngine, LocalClipsPlayInTheNextBuffersAndGo)
{
    // Keeps the capture side from sending packets, as this test concerns only the playout.
    m_link.m_canSend = false;
    Start();
    // 1200 samples last two and a half buffers of 480, so the clip ends inside the third.
    std::vector<qint16> clip(1200, 20000);
    RawRecording sound{1200, clip.data(), 48000, 1, nullptr};
    m_engine->CreateSoundBuffer(sound);
    m_engine->CreateSoundBuffer(sound);
    EXPECT_EQ(m_engine->GetLocalClipCount(), 2);
    TestLogLines::TakeLevelAndText();
    m_device->ClearPlayed();
    Steps(3);
    const auto played = m_device->Played();
    ASSERT_EQ(played.size(), 1440u);
    // Two clips of 20000 add up to 40000, which must be held at 32767 and not wrap to a negative
    // value. The range leaves out the start and the end of the clip.
    for (size_t i = 100; i < 1100; ++i) ASSERT_EQ(played[i], 32767) << i;
    // Both clips ran out inside the third buffer but are still counted; they are retired by the
    // pass that follows.
    EXPECT_EQ(m_engine->GetLocalClipCount(), 2);
    // The fourth pass retires both, but frees them (and logs it) on the engine's thread, not
    // in the render callback: while that thread is held, nothing is freed.
    QSemaphore held, release;
    // The call is queued to the engine's thread, which then waits inside it until release is
    // signalled. The semaphores are captured by reference, so they must outlive that call.
    QMetaObject::invokeMethod(m_engine.get(), [&held, &release] {
        held.release();
        release.acquire();
    });
    // Waits until the engine's thread is really held; otherwise it could free the clips before the
    // check.
    held.acquire();
    Steps(1);
    EXPECT_EQ(m_engine->GetLocalClipCount(), 0);
    EXPECT_EQ(TestLogLines::TakeLevelAndText().count("LOG1 C_TSoundBuffer::~C_TSoundBuffer()"), 0);
    release.release();
    int freed = 0;
    // Freeing happens on another thread, so the test polls, with a millisecond between tries and
    // an end after 20000 of them. Taking the lines removes them, so the counts are added up.
    for (int i = 0; i < 20000 && freed < 2; ++i) {
        freed += int(TestLogLines::TakeLevelAndText().count("LOG1 C_TSoundBuffer::~C_TSoundBuffer()"));
        if (freed < 2) QThread::msleep(1);
    }
    EXPECT_EQ(freed, 2);

    // Bad descriptors make no clip.
    for (RawRecording bad : {RawRecording{10, nullptr, 48000, 1, nullptr}, RawRecording{10, clip.data(), 0, 1, nullptr},
                             RawRecording{10, clip.data(), 50, 1, nullptr}, RawRecording{10, clip.data(), 48000, 3, nullptr},
                             RawRecording{10, clip.data(), 48000, 0, nullptr},
                             RawRecording{10, clip.data(), 800000, 1, nullptr}})
        m_engine->CreateSoundBuffer(bad);
    // Refused are a null sample pointer, the rates 0, 50 and 800000, and the channel counts 3 and
    // 0.
    EXPECT_EQ(m_engine->GetLocalClipCount(), 0);
    // No frames: an empty clip, gone at the next pass.
    m_engine->CreateSoundBuffer(RawRecording{0, clip.data(), 48000, 1, nullptr});
    EXPECT_EQ(m_engine->GetLocalClipCount(), 1);
}

TEST_F(AudioEngine, OnAStereoDeviceBothChannelsCarryTheClip)
{
    m_device->m_playoutChannels = 2;
    m_device->m_stereoPlayout = true;
    m_link.m_canSend = false;
    Start();
    std::vector<qint16> clip(480, 1234);
    m_engine->CreateSoundBuffer(RawRecording{480, clip.data(), 48000, 1, nullptr});
    Steps(1);
    const auto last = m_device->LastPlayout();
    // 480 frames of two interleaved channels give 960 values: frame k has its left sample at 2k
    // and its right one at 2k + 1.
    ASSERT_EQ(last.size(), 960u);
    // The edges of the clip are left out; in the middle both channels must be equal and not
    // silent.
    for (size_t k = 100; k < 400; ++k) {
        ASSERT_EQ(last[2 * k], last[2 * k + 1]) << k;
        ASSERT_NE(last[2 * k], 0) << k;
    }
}

TEST_F(AudioEngine, TheRawRecordingHoldsTheMicrophoneAndPlaysBack)
{
    m_link.m_canSend = false;
    Start();
    Sine(1000, 10000);
    Steps(2);
    Call([this] { m_engine->StartLocalRawRecord(3000); });
    // 3.1 s of callbacks for a recording of 3 s, so it is full before it is fetched.
    Steps(310);
    RawRecording raw = m_engine->GetRawRecording();
    // 3000 ms at 48 samples each.
    ASSERT_EQ(raw.m_frames, 144000u);
    EXPECT_EQ(raw.m_rate, 48000u);
    std::vector<qint16> samples(raw.m_samples, raw.m_samples + raw.m_frames);
    const std::vector<qint16> tail(samples.end() - 480, samples.end());
    // The last 10 ms of the recording stay silent, so they are checked apart and kept out of the
    // tone measurement.
    EXPECT_EQ(Energy(tail.data(), tail.size()), 0.0);
    const std::vector<qint16> body(samples.begin(), samples.end() - 480);
    const double tone = ToneEnergy(body, 1000);
    EXPECT_GE(Db(tone / std::max(1.0, Energy(body.data(), body.size()) - tone)), 20.0);

    // Played back, and a new recording does not disturb the copy being played.
    m_engine->CreateSoundBuffer(raw);
    // Starts a second recording while the first is being played, so a clip that shared the
    // recorder's buffer would be disturbed.
    Call([this] { m_engine->StartLocalRawRecord(1000); });
    // Gives up the test's own descriptor, so the clip has to play on without it.
    raw = RawRecording();
    Steps(300);
    // 144000 samples fill exactly 300 buffers. The clip is still counted after the last of them
    // and goes with pass 301.
    EXPECT_EQ(m_engine->GetLocalClipCount(), 1);
    Steps(1);
    EXPECT_EQ(m_engine->GetLocalClipCount(), 0);

    Call([this] { m_engine->StartLocalRawRecord(20000); });
    // The length is limited to 10 s: 20000 ms gives 480000 frames, not 960000. A negative length
    // gives an empty recording.
    EXPECT_EQ(m_engine->GetRawRecording().m_frames, 480000u);
    Call([this] { m_engine->StartLocalRawRecord(-5); });
    EXPECT_EQ(m_engine->GetRawRecording().m_frames, 0u);
}

TEST_F(AudioEngine, APlayoutDeviceAt44100GivesClipsAndRecordingsAt44100)
{
    m_device->m_rate = 44100;
    m_link.m_canSend = false;
    Start();
    Steps(2);
    EXPECT_EQ(m_engine->GetPlayoutSamplesPer10Ms(), 441);
    Call([this] { m_engine->StartLocalRawRecord(3000); });
    const RawRecording raw = m_engine->GetRawRecording();
    // Lengths follow the device's rate: 3 s at 44100 make 132300 frames.
    EXPECT_EQ(raw.m_frames, 132300u);
    EXPECT_EQ(raw.m_rate, 44100u);
}

// The device's threads, the engine's thread and the GUI thread at once: clips made and
// recordings copied while the callbacks run and the slots change what they read.
TEST_F(AudioEngine, CallbacksSlotsAndClipsOnSeveralThreads)
{
    Start();
    Sine(700, 9000);
    m_mixer.AddClient(4);
    std::atomic<bool> done{false};
    std::thread device([this, &done] {
        // Steps without waiting for real time, so the callbacks come as densely as the machine
        // allows while the main thread makes clips and calls slots.
        for (int i = 0; i < 400; ++i) m_device->Step();
        done = true;
    });
    std::vector<qint16> clip(960, 3000);
    int rounds = 0;
    while (!done) {
        m_engine->CreateSoundBuffer(RawRecording{960, clip.data(), 48000, 1, nullptr});
        const RawRecording raw = m_engine->GetRawRecording();
        // The copy stays readable whatever the engine does next.
        if (raw.m_samples && raw.m_frames > 0) m_sampleSum += raw.m_samples[raw.m_frames - 1];
        // rounds is captured by value, so the engine's thread does not read the counter that this
        // loop changes. The remainders vary the length, bitrate, mute and detection from round to
        // round, so their combinations change while callbacks run.
        Call([this, rounds] {
            m_engine->StartLocalRawRecord(rounds % 3 == 0 ? 200 : 50);
            m_engine->SetTargetBitrate(16000 + 1000 * (rounds % 40));
            m_engine->MuteMicro(rounds % 5 == 0);
            m_engine->SetVAD(rounds % 2 == 0);
        });
        m_engine->GetRecordingDevices();
        ++rounds;
    }
    // The thread uses done and the fixture, so it must end before either goes away.
    device.join();
    // Shows that the loop ran at least once while the device was stepping; without that the test
    // would prove nothing.
    EXPECT_GT(rounds, 0);
    EXPECT_FALSE(m_link.Sent().empty());
}

namespace {
// The echo path of the step device: its microphone is 0.4 x its playout 120 ms earlier plus
// 0.2 x 121 ms earlier (reported delay 0). Remote speech of client 1 plays for the first 8 s;
// a near-end sentence follows alone. What the engine sends, decoded, is set against the
// microphone's echo over seconds 3 to 8, and against the near-end sentence.
struct S_TEchoResult
{
    double m_echoDb = 0;  // sent against the microphone over seconds 3 to 8
    double m_nearDb = 0;  // sent against the near-end sentence
};

class AudioEngineEcho : public AudioEngine
{
public:
    // Plays far as client 1, lets near follow in the microphone, and returns how strong each is in
    // the sent stream. near may be empty, but far may not, since it is indexed modulo its size.
    // The result relies on detection being off: every packet is sent, so positions in the decoded
    // stream match those in the microphone.
    S_TEchoResult Run(bool echoCancellation, const std::vector<qint16>& far, const std::vector<qint16>& near)
    {
        // Far speech ends at step 800 (8 s) and the near sentence starts at 850. The 500 ms
        // between them let the 121-ms echo die away, so the two do not overlap.
        constexpr int kFarSteps = 800, kNearStart = 850;
        // Set before Start, so that the engine is built with it.
        m_settings.m_echoCancellation = echoCancellation;
        m_device->m_echo = {{0.4, 5760}, {0.2, 5808}};
        m_device->m_delayMs = 0;
        const qint64 nearFrom = qint64(kNearStart) * 480;
        // near is held by reference, so the device must not be stepped after the caller's vector
        // is gone.
        m_device->m_microphone = [&near, nearFrom](qint64 i) {
            return i >= nearFrom && i - nearFrom < qint64(near.size()) ? near[size_t(i - nearFrom)] : qint16(0);
        };
        Start();
        m_mixer.AddClient(1);
        C_TOpusEncoder encoder(40000);
        quint16 sequence = 0;
        // The 20 extra steps, 200 ms, let the end of the near sentence get through the encoder.
        const int steps = kNearStart + int(near.size() / 480) + 20;
        for (int s = 0; s < steps; ++s) {
            if (s < kFarSteps) {
                std::vector<qint16> chunk(480);
                // The sentence starts over when it ends, so there is speech during the whole 8 s.
                for (int i = 0; i < 480; ++i) chunk[size_t(i)] = far[size_t(s * 480 + i) % far.size()];
                const QByteArray packet = encoder.Encode(quint32(s * 480), chunk.data());
                // The encoder takes 10 ms at a time, and a call that completes no packet returns
                // nothing to pass on.
                if (!packet.isEmpty()) {
                    S_TRtpHeader h;
                    h.m_payloadType = 1;
                    h.m_channels = 1;
                    h.m_frameType = 1;
                    h.m_ssrc = 1;
                    h.m_sequenceNumber = sequence++;
                    // sequence has already been raised by the line above, so packet 0 gets
                    // timestamp 960, the same numbering as the engine's own packets.
                    h.m_timestamp = quint32(sequence) * 960;
                    m_mixer.RtpData(reinterpret_cast<const quint8*>(packet.constData()), packet.size(), h, 0);
                }
            }
            // Steps after the packet has been handed over, so the mixer has it when the playout
            // asks for sound.
            m_device->Step();
        }
        // The sent stream, decoded in order: sample k is (about) microphone sample k.
        std::unique_ptr<webrtc::AudioDecoder> decoder =
            webrtc::AudioDecoderOpus::MakeAudioDecoder(webrtc::AudioDecoderOpus::Config());
        std::vector<qint16> sent, frame(5760);
        for (const auto& s : m_link.Sent()) {
            webrtc::AudioDecoder::SpeechType type;
            const int n = decoder->Decode(reinterpret_cast<const uint8_t*>(s.m_payload.constData()), size_t(s.m_payload.size()),
                                          48000, frame.size() * sizeof(qint16), frame.data(), &type);
            if (n > 0) sent.insert(sent.end(), frame.begin(), frame.begin() + n);
        }
        const std::vector<qint16> played = m_device->Played();
        // Rebuilds the echo in microphone sample t from what was played. Sample 6000, for example,
        // is 0.4 x played[240] + 0.2 x played[192].
        auto micEcho = [&played](size_t t) {
            double v = 0;
            if (t >= 5760 && t - 5760 < played.size()) v += 0.4 * played[t - 5760];
            if (t >= 5808 && t - 5808 < played.size()) v += 0.2 * played[t - 5808];
            return v;
        };
        double micEnergy = 0, sentEcho = 0;
        // The first 3 s are left out so that the canceller has time to adapt. The range runs from
        // sample 144000 to 384000.
        for (size_t t = 3 * 48000; t < size_t(kFarSteps) * 480 && t < sent.size(); ++t) {
            micEnergy += micEcho(t) * micEcho(t);
            sentEcho += double(sent[t]) * sent[t];
        }
        double nearEnergy = 0, sentNear = 0;
        for (size_t k = 0; k < near.size() && size_t(nearFrom) + k < sent.size(); ++k) {
            nearEnergy += double(near[k]) * near[k];
            sentNear += double(sent[size_t(nearFrom) + k]) * sent[size_t(nearFrom) + k];
        }
        S_TEchoResult result;
        // The floors of 1.0 keep complete silence from giving a division by zero or the logarithm
        // of zero. With an empty near sentence the second ratio is 1, which is 0 dB.
        result.m_echoDb = Db(std::max(sentEcho, 1.0) / std::max(micEnergy, 1.0));
        result.m_nearDb = Db(std::max(sentNear, 1.0) / std::max(nearEnergy, 1.0));
        return result;
    }
};
}  // namespace

TEST_F(AudioEngineEcho, TheEchoOfTheSpeakersIsCancelledAndTheNearEndKept)
{
    const QString folder = TestSupport::HomeDir();
    const std::vector<qint16> far =
        PulseTestAudio::Speech(QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank."), folder);
    // More than one second of speech is required, which also guards the modulo in Run against an
    // empty vector.
    ASSERT_GT(far.size(), size_t(48000)) << "espeak-ng and sox make the test's speech";
    const std::vector<qint16> near =
        PulseTestAudio::Speech(QStringLiteral("Seven silver swans swam silently southward at sunrise."), folder);
    ASSERT_GT(near.size(), size_t(48000));

    const S_TEchoResult on = Run(true, far, near);
    // At most a hundredth of the echo's energy may remain. The 3 dB either way on the next line
    // allow the near sentence between half and twice its energy.
    EXPECT_LE(on.m_echoDb, -20.0) << "echo cancelled";
    EXPECT_NEAR(on.m_nearDb, 0.0, 3.0) << "the near-end sentence alone keeps its energy";
}

TEST_F(AudioEngineEcho, WithoutEchoCancellationTheEchoIsSent)
{
    const QString folder = TestSupport::HomeDir();
    const std::vector<qint16> far =
        PulseTestAudio::Speech(QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank."), folder);
    ASSERT_GT(far.size(), size_t(48000));
    // No near-end speech is needed here, as only the echo figure is checked.
    const S_TEchoResult off = Run(false, far, {});
    // More than a quarter of the echo's energy gets through. This shows that the drop in the test
    // above comes from the cancellation and not from the test's own path.
    EXPECT_GT(off.m_echoDb, -6.0);
}
