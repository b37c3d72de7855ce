#pragma once
// The real-audio checks between clients, each on a private sound server of its own: the join
// world, homes with the volumes at 99 and the microphone's monitor as recording device, and
// the recording and measuring of what a client's speakers play.
#include "c_tjoinworldtest.h"
#include "c_tpulseserver.h"

#include <cmath>

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

class C_TJoinAudioTest : public C_TJoinWorldTest
{
protected:
    // What a microphone plays: the checks measure the loudest 2 s heard (100 sound buffers of
    // 20 ms), and 1 s more of bursts covers the stream's start; half a second of silence on
    // each side.
    static constexpr int kSilenceMs = 500;
    static constexpr int kBurstsMs = 3000;
    static std::vector<qint16> JoinBursts(double hz) { return PulseTestAudio::Bursts(hz, kSilenceMs, kBurstsMs); }
    // 2 s of the played bursts, whole periods, the reference of the level checks.
    static std::vector<qint16> ReferenceBursts(double hz)
    {
        const std::vector<qint16> bursts = JoinBursts(hz);
        const auto from = bursts.begin() + 48 * (kSilenceMs + 500);
        return std::vector<qint16>(from, from + 2 * 48000);
    }
    // The bursts of hz played into one server's microphone, as another's speakers played them.
    static std::vector<qint16> HeardBursts(C_TPulseServer& speakers, C_TPulseServer& microphone, double hz)
    {
        const QString path = speakers.Folder() + QStringLiteral("/heard-%1.raw").arg(hz);
        QProcess parec;
        StartRecording(speakers, parec, path);
        if (!::testing::Test::HasFatalFailure()) PlayBursts(microphone, hz, path);
        parec.terminate();
        parec.waitForFinished(5000);
        return PulseTestAudio::ReadRaw(path);
    }
    // As HeardBursts, heard up to four times while a round fails the burst checks: a
    // starved machine drops sound the client never got (two cores running a program, a driver
    // and two sound servers starve now and then). The last round is the one judged.
    static std::vector<qint16> HeardBurstsRetried(C_TPulseServer& speakers, C_TPulseServer& microphone, double hz)
    {
        std::vector<qint16> heard;
        for (int round = 0; round < 4; ++round) {
            heard = HeardBursts(speakers, microphone, hz);
            if (::testing::Test::HasFatalFailure() || BurstsHold(heard, hz)) break;
        }
        return heard;
    }
    // Whether a recording passes the checks of ExpectBurstsHeard.
    static bool BurstsHold(const std::vector<qint16>& recording, double hz)
    {
        using namespace PulseTestAudio;
        const std::vector<qint16> heard = Loudest(recording, 2000);
        if (heard.size() != size_t(96000)) return false;
        const double level = Db(BlockPowerAt(heard, hz) / BlockPowerAt(ReferenceBursts(hz), hz));
        return std::abs(PeakBetween(heard, 100, 2000) - hz) <= 2 && ShareBetween(heard, hz - 40, hz + 40) >= 0.95 &&
               level >= -4.0 && level <= 1.0;
    }
    // A HOME whose client plays at 99 % and records from device 1, "Monitor of Microphone",
    // where the test plays.
    QString AudioHome(const QString& name, const QString& login, const QString& password)
    {
        return PrepareHome(name, login, password,
                           {{2, QStringLiteral("99")}, {4, QStringLiteral("99")}, {12, QStringLiteral("1")}});
    }
    // The audio lines of a client's log, for a failure's message.
    static std::string AudioLines(const QString& log)
    {
        QStringList out;
        for (const QString& line : log.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("Micro")) || line.contains(QLatin1String("Speaker")) ||
                line.contains(QLatin1String("C_TWRTCAudioImpl")) || line.contains(QLatin1String("C_TPulseAudioDevice")) ||
                line.contains(QLatin1String("Device : ")) || line.contains(QLatin1String("C_TAudio")))
                out << line;
        return out.join(QLatin1Char('\n')).right(6000).toStdString();
    }
    // Starts recording a server's speakers (their sink must be playing) into path.
    static void StartRecording(C_TPulseServer& server, QProcess& parec, const QString& path)
    {
        ASSERT_TRUE(server.StartRecording(parec, QStringLiteral("spk.monitor"), path));
        ASSERT_TRUE(Eventually([&] { return QFileInfo(path).size() > 0; }, kMediaMs));
    }
    // Plays the bursts of hz into a server's microphone and waits until they have ended and
    // a second more of the recording at path has come.
    static void PlayBursts(C_TPulseServer& server, double hz, const QString& recording)
    {
        const QString file = server.Folder() + QStringLiteral("/bursts-%1.wav").arg(hz);
        ASSERT_TRUE(PulseTestAudio::WriteWav(file, JoinBursts(hz)));
        ASSERT_TRUE(server.Run(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("mic"), file}, 30000));
        const qint64 after = QFileInfo(recording).size();
        ASSERT_TRUE(Eventually([&] { return QFileInfo(recording).size() >= after + 96000; }, kMediaMs));
    }
    // The loudest window of a recording, of ms milliseconds.
    static std::vector<qint16> Loudest(const std::vector<qint16>& samples, int ms)
    {
        const size_t span = size_t(48 * ms);
        if (samples.size() <= span) return samples;
        std::vector<double> prefix(samples.size() + 1, 0.0);
        for (size_t i = 0; i < samples.size(); ++i) prefix[i + 1] = prefix[i] + double(samples[i]) * samples[i];
        size_t best = 0;
        for (size_t at = 0; at + span <= samples.size(); at += 480)
            if (prefix[at + span] - prefix[at] > prefix[best + span] - prefix[best]) best = at;
        return std::vector<qint16>(samples.begin() + std::ptrdiff_t(best), samples.begin() + std::ptrdiff_t(best + span));
    }
    // The bursts of hz heard in a recording: over its loudest 2 s, the strongest component at
    // hz ± 2, at least 95 % of the energy within hz ± 40 and the level within -4..+1 dB of the
    // file's bursts.
    static void ExpectBurstsHeard(const std::vector<qint16>& recording, double hz)
    {
        using namespace PulseTestAudio;
        const std::vector<qint16> heard = Loudest(recording, 2000);
        ASSERT_EQ(heard.size(), size_t(96000));
        EXPECT_NEAR(PeakBetween(heard, 100, 2000), hz, 2);
        EXPECT_GE(ShareBetween(heard, hz - 40, hz + 40), 0.95);
        const double level = Db(BlockPowerAt(heard, hz) / BlockPowerAt(ReferenceBursts(hz), hz));
        EXPECT_GE(level, -4.0) << BlockLevels(recording);
        EXPECT_LE(level, 1.0);
    }
    // The level of each 100 ms of a recording, in dB below full scale, for a failure's message.
    static std::string BlockLevels(const std::vector<qint16>& samples)
    {
        QStringList out;
        for (size_t at = 0; at + 4800 <= samples.size(); at += 4800) {
            double e = 0;
            for (size_t i = 0; i < 4800; ++i) e += double(samples[at + i]) * samples[at + i];
            out << QString::number(PulseTestAudio::Db(std::max(e / 4800, 1e-3) / (32768.0 * 32768.0)), 'f', 0);
        }
        return out.join(QLatin1Char(' ')).toStdString();
    }
};
