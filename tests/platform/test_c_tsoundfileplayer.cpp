// ctest: real-time audio
// The sound-file player on a private sound server: a WAV is heard on the default sink, two
// sound threads started together play one after the other, and files it cannot play give
// their WARNING and no sound. Real time, every wait bounded.
#include "c_tpulseserver.h"
#include "c_tsoundfileplayer.h"
#include "c_tsoundthread.h"
#include "tloglevellines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
using namespace PulseTestAudio;

constexpr double kPi = 3.14159265358979323846;

std::vector<qint16> Tone(double hz, int ms)
{
    std::vector<qint16> out(size_t(48 * ms));
    for (size_t i = 0; i < out.size(); ++i) out[i] = qint16(std::lround(9000 * std::sin(2 * kPi * hz * double(i) / 48000)));
    return out;
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return true;
}

// Which of the tones dominates each 50-ms block of the recording (-1: silence).
std::vector<int> Dominant(const std::vector<qint16>& samples, const std::vector<double>& tones)
{
    std::vector<int> out;
    const size_t block = 2400;
    for (size_t at = 0; at + block <= samples.size(); at += block) {
        const std::vector<qint16> piece(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + block));
        int best = -1;
        double bestPower = 1e5;  // well above an idle sink's noise, well below a tone's
        for (size_t t = 0; t < tones.size(); ++t) {
            const double p = PowerAt(piece, tones[t]);
            if (p > bestPower) {
                bestPower = p;
                best = int(t);
            }
        }
        out.push_back(best);
    }
    return out;
}

class SoundFilePlayer : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_saved = qgetenv("PULSE_SERVER");
        ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString();
        qputenv("PULSE_SERVER", m_server.Address().toUtf8());
        C_TSoundFilePlayer::Set({});
        const QString path = m_server.Folder() + QStringLiteral("/heard.raw");
        m_heardPath = path;
        ASSERT_TRUE(m_server.StartRecording(m_parec, QStringLiteral("spk.monitor"), path));
        // parec is connected once the server lists its stream.
        ASSERT_TRUE(WaitFor([this] {
            return !m_server.Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                        .trimmed()
                        .isEmpty();
        }));
        TestLogLines::TakeLevelAndText();
    }
    void TearDown() override
    {
        m_parec.terminate();
        m_parec.waitForFinished(5000);
        m_server.Stop();
        qputenv("PULSE_SERVER", m_saved);
    }
    QString Wav(const QString& name, const std::vector<qint16>& samples)
    {
        const QString path = m_server.Folder() + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteWav(path, samples));
        return path;
    }
    // What was heard, once the recording holds at least ms of audio.
    std::vector<qint16> Heard(int ms)
    {
        EXPECT_TRUE(WaitFor([&] { return QFileInfo(m_heardPath).size() >= qint64(ms) * 96; }));
        m_parec.terminate();
        m_parec.waitForFinished(5000);
        return ReadRaw(m_heardPath);
    }

    C_TPulseServer m_server;
    QByteArray m_saved;
    QProcess m_parec;
    QString m_heardPath;
};
}  // namespace

TEST_F(SoundFilePlayer, AWavIsHeardOnTheDefaultSink)
{
    C_TSoundFilePlayer::Play(Wav(QStringLiteral("tone.wav"), Tone(1000, 600)));
    const std::vector<qint16> heard = Heard(500);
    EXPECT_NEAR(PeakBetween(heard, 900, 1100), 1000, 1);
    const double rms = LoudRms(heard);
    EXPECT_NEAR(Db(rms * rms / (9000.0 * 9000.0 / 2)), 0.0, 1.0) << rms;
}

TEST_F(SoundFilePlayer, TwoThreadsStartedTogetherPlayOneAfterTheOther)
{
    const QString low = Wav(QStringLiteral("low.wav"), Tone(500, 700));
    const QString high = Wav(QStringLiteral("high.wav"), Tone(1500, 700));
    auto* first = new C_TSoundThread(low);
    auto* second = new C_TSoundThread(high);
    QPointer<C_TSoundThread> a(first), b(second);
    first->start();
    second->start();
    ASSERT_TRUE(WaitFor([&] { return a.isNull() && b.isNull(); }));
    const std::vector<int> blocks = Dominant(Heard(1200), {500, 1500});
    // Each tone in one run of blocks, the runs apart: never both at once, never interleaved.
    int changes = 0, seen[2] = {0, 0};
    int last = -1;
    for (int tone : blocks) {
        if (tone < 0) continue;
        ++seen[tone];
        if (last >= 0 && tone != last) ++changes;
        last = tone;
    }
    EXPECT_GE(seen[0], 10);
    EXPECT_GE(seen[1], 10);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(SoundPlaying.load());
}

TEST_F(SoundFilePlayer, FilesItCannotPlayGiveAWarningAndNoSound)
{
    const QString notWav = m_server.Folder() + QStringLiteral("/not.wav");
    {
        QFile f(notWav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no sound file at all, only text");
    }
    const QString whole = Wav(QStringLiteral("cut.wav"), Tone(700, 300));
    const QString cut = m_server.Folder() + QStringLiteral("/cut-header.wav");
    {
        QFile in(whole), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(30));  // inside the format chunk
    }
    C_TSoundFilePlayer::Play(notWav);
    C_TSoundFilePlayer::Play(cut);
    C_TSoundFilePlayer::Play(m_server.Folder() + QStringLiteral("/missing.wav"));
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^WARNING C_TSoundFilePlayer > "))).size(), 3)
        << lines.join('\n').toStdString();
    // A marker tone after them: the recording holds it alone.
    C_TSoundFilePlayer::Play(Wav(QStringLiteral("marker.wav"), Tone(2000, 400)));
    const std::vector<int> blocks = Dominant(Heard(300), {700, 2000});
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 0), 0);
    EXPECT_GE(std::count(blocks.begin(), blocks.end(), 1), 4);
}
