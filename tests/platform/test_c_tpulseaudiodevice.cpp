// ctest: real-time audio
// The PulseAudio device layer under the real engine, on a private server: the device lists,
// a local clip heard on the speakers' monitor (and its volume), the microphone's bursts sent
// to the room, a server that goes away, and no server at all. Real time, every wait bounded.
#include "c_taudiodevicemaker.h"
#include "c_tengineundertest.h"
#include "c_tpulseaudiodevice.h"
#include "c_tpulseserver.h"
#include "c_tsequenceraudioadd.h"
#include "c_twrtcaudioimpl.h"
#include "tloglevellines.h"

#include <api/audio_codecs/opus/audio_decoder_opus.h>
#include <api/task_queue/default_task_queue_factory.h>
#include <modules/audio_device/include/audio_device.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {
using namespace PulseTestAudio;

constexpr double kPi = 3.14159265358979323846;

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(10);
    }
    return true;
}

std::vector<qint16> Decode(const std::vector<C_TAudioRoomLinkRecorder::S_TSent>& sent)
{
    std::unique_ptr<webrtc::AudioDecoder> decoder =
        webrtc::AudioDecoderOpus::MakeAudioDecoder(webrtc::AudioDecoderOpus::Config());
    std::vector<qint16> out;
    std::vector<qint16> frame(5760);
    for (const auto& s : sent) {
        webrtc::AudioDecoder::SpeechType type;
        const int n = decoder->Decode(reinterpret_cast<const uint8_t*>(s.m_payload.constData()), size_t(s.m_payload.size()),
                                      48000, frame.size() * sizeof(qint16), frame.data(), &type);
        if (n > 0) out.insert(out.end(), frame.begin(), frame.begin() + n);
    }
    return out;
}

// The engine on the program's device maker, on a private server of the test's own.
class PulseAudioDevice : public ::testing::Test, public C_TEngineUnderTest
{
public:
    void SetUp() override
    {
        m_savedServer = qgetenv("PULSE_SERVER");
        ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString();
        qputenv("PULSE_SERVER", m_server.Address().toUtf8());
        C_TAudioDeviceMaker::Set({});  // the program's: the PulseAudio layer
        m_options = {{2, 99}, {4, 99}, {50, 1}, {52, 0}};
        m_mixer.Reset();
    }
    void TearDown() override
    {
        Stop();
        m_server.Stop();
        qputenv("PULSE_SERVER", m_savedServer);
        RestoreDummyMaker();
    }
    // The shared test main's silent dummy device, as the other tests expect.
    static void RestoreDummyMaker()
    {
        static std::unique_ptr<webrtc::TaskQueueFactory> queues = webrtc::CreateDefaultTaskQueueFactory();
        C_TAudioDeviceMaker::Set(
            [] { return webrtc::AudioDeviceModule::Create(webrtc::AudioDeviceModule::kDummyAudio, queues.get()); });
    }

    void Start() { StartEngine(false); }
    void Stop() { StopEngine(); }

    // Starts parec on a monitor into a new file; returns the file's path.
    QString StartParec(QProcess& parec, const QString& monitor)
    {
        const QString path = m_server.Folder() + QStringLiteral("/rec-") + QString::number(++m_recordings) + ".raw";
        EXPECT_TRUE(m_server.StartRecording(parec, monitor, path));
        return path;
    }
    // Records a monitor while fn runs, for at least ms of audio after fn, and returns it. The
    // monitor's sink must be playing (a null sink's monitor delivers only then).
    std::vector<qint16> Record(const QString& monitor, int ms, const std::function<void()>& fn)
    {
        QProcess parec;
        const QString path = StartParec(parec, monitor);
        // The recording runs once its file grows.
        EXPECT_TRUE(WaitFor([&] { return QFileInfo(path).size() > 0; })) << monitor.toStdString();
        const qint64 before = QFileInfo(path).size();
        fn();
        const qint64 wanted = before + qint64(ms) * 96;
        EXPECT_TRUE(WaitFor([&] { return QFileInfo(path).size() >= wanted; })) << monitor.toStdString();
        parec.terminate();
        parec.waitForFinished(5000);
        return ReadRaw(path);
    }

    C_TPulseServer m_server;
    QByteArray m_savedServer;
    int m_recordings = 0;
};
}  // namespace

TEST_F(PulseAudioDevice, ListsTheServersSourcesAndSinksByDescription)
{
    Start();
    ASSERT_TRUE(m_engine->HasDeviceModule());
    EXPECT_EQ(m_engine->GetRecordingDevices(), QStringList({"Monitor of Speakers", "Monitor of Microphone"}));
    EXPECT_EQ(m_engine->GetPlayingDevices(), QStringList({"Speakers", "Microphone"}));
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("LOG2 C_TWRTCAudioImpl::Init() END")) << lines.join('\n').toStdString();
}

TEST_F(PulseAudioDevice, ALocalClipIsHeardOnTheChosenSpeakersAtItsVolume)
{
    m_link.m_canSend = false;  // no room: silence plus the local clips
    Start();
    Call([this] { m_engine->StartAudio(); });
    std::vector<qint16> clip(48000);
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = qint16(std::lround(10000 * std::sin(2 * kPi * 1000 * double(i) / 48000)));
    const double clipRms = 10000 / std::sqrt(2.0);
    auto playClip = [&] { m_engine->CreateSoundBuffer(RawRecording{quint32(clip.size()), clip.data(), 48000, 1, nullptr}); };

    std::vector<qint16> heard = Record(QStringLiteral("spk.monitor"), 1500, playClip);
    EXPECT_NEAR(PeakBetween(heard, 950, 1050), 1000, 1);
    const double full = LoudRms(heard);
    EXPECT_NEAR(Db(full * full / (clipRms * clipRms)), 0.0, 1.0) << full;

    Call([this] { m_engine->SetSpeakerVolume(50); });
    heard = Record(QStringLiteral("spk.monitor"), 1500, playClip);
    const double half = LoudRms(heard);
    EXPECT_NEAR(Db(half * half / (full * full)), -6.0, 0.5) << half;

    // Playout device 1 (with the default entry first: index 2) is "Microphone".
    Call([this] {
        m_engine->SetSpeakerVolume(99);
        m_engine->SetPlayingDevice(2);
    });
    QProcess speakers;
    const QString onSpeakers = StartParec(speakers, QStringLiteral("spk.monitor"));
    heard = Record(QStringLiteral("mic.monitor"), 1500, playClip);
    speakers.terminate();
    speakers.waitForFinished(5000);
    EXPECT_NEAR(Db(LoudRms(heard) * LoudRms(heard) / (clipRms * clipRms)), 0.0, 1.0);
    EXPECT_LT(LoudRms(ReadRaw(onSpeakers)), 50.0);
}

TEST_F(PulseAudioDevice, TheMicrophonesBurstsAreSentToTheRoom)
{
    Start();
    Call([this] { m_engine->StartAudio(); });
    const std::vector<qint16> bursts = Bursts(440);
    const QString file = m_server.Folder() + QStringLiteral("/bursts.wav");
    ASSERT_TRUE(WriteWav(file, bursts));
    ASSERT_TRUE(m_server.Run(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("mic"), file}, 30000));
    // What the engine still holds of the file's end has passed by then.
    ASSERT_TRUE(WaitFor([this] { return m_link.Sent().size() >= 300; }));
    const auto sent = m_link.Sent();
    // The last 3 s of bursts: packets of 20 ms, before the file's last second of silence.
    const std::vector<qint16> decoded = Decode(sent);
    size_t end = decoded.size();
    while (end > 0 && std::abs(decoded[end - 1]) < 300) --end;
    ASSERT_GT(end, size_t(48000 * 3));
    const std::vector<qint16> last(decoded.begin() + std::ptrdiff_t(end - 48000 * 3), decoded.begin() + std::ptrdiff_t(end));
    EXPECT_NEAR(PeakBetween(last, 400, 480), 440, 2);
    EXPECT_GE(ShareBetween(last, 400, 480), 0.95);
    const std::vector<qint16> fileBursts(bursts.begin() + 4 * 48000, bursts.begin() + 7 * 48000);
    const double level = Db(BlockPowerAt(last, 440) / BlockPowerAt(fileBursts, 440));
    EXPECT_GE(level, -4.0);
    EXPECT_LE(level, 1.0);
}

TEST_F(PulseAudioDevice, AServerThatGoesAwayEndsTheStreamsAndShutStillReturns)
{
    Start();
    Call([this] { m_engine->StartAudio(); });
    // Both streams are connected before the server goes.
    ASSERT_TRUE(WaitFor([this] {
        return !m_server.Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}).trimmed().isEmpty() &&
               !m_server.Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")}).trimmed().isEmpty();
    }));
    TestLogLines::TakeLevelAndText();
    m_server.Stop(true);
    QStringList lines;
    ASSERT_TRUE(WaitFor([&] {
        lines << TestLogLines::TakeLevelAndText();
        return lines.filter(QStringLiteral("WARNING C_TPulseAudioDevice > playout stream ended")).size() == 1 &&
               lines.filter(QStringLiteral("WARNING C_TPulseAudioDevice > record stream ended")).size() == 1;
    })) << lines.join('\n').toStdString();
    Stop();  // returns
}

// The indices of the server's clients that this test program made: a client's index is new
// at every connection, so an unchanged list means no connection was made again.
QStringList QellanClients(C_TPulseServer& server)
{
    const QString binary = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).fileName();
    QStringList out;
    for (const QString& line : server.Pactl({"list", "short", "clients"}).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        if (fields.size() >= 3 && fields.at(2) == binary) out << fields.at(0);
    }
    return out;
}

TEST_F(PulseAudioDevice, TheDeviceListsComeFromOneConnection)
{
    rtc::scoped_refptr<webrtc::AudioDeviceModule> module = C_TPulseAudioDevice::Create();
    ASSERT_NE(module, nullptr);
    const QStringList atStart = QellanClients(m_server);
    ASSERT_EQ(atStart.size(), 1) << m_server.Pactl({"list", "short", "clients"}).toStdString();
    ASSERT_EQ(module->Init(), 0);
    char name[webrtc::kAdmMaxDeviceNameSize];
    char guid[webrtc::kAdmMaxGuidSize];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(module->PlayoutDevices(), 2);
        EXPECT_EQ(module->RecordingDevices(), 2);
        EXPECT_EQ(module->PlayoutDeviceName(0, name, guid), 0);
        EXPECT_STREQ(name, "Speakers");
    }
    EXPECT_EQ(QellanClients(m_server), atStart);
    module->Terminate();
    EXPECT_TRUE(QellanClients(m_server).isEmpty());
}

TEST(PulseAudioDeviceWithoutServer, NoModuleIsMade)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", (TestSupport::HomeDir() + "/nobody-listens/native").toUtf8().prepend("unix:"));
    EXPECT_EQ(C_TPulseAudioDevice::Create(), nullptr);
    qputenv("PULSE_SERVER", saved);
}
