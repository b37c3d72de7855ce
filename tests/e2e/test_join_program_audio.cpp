// ctest: one process per case
// ctest: real-time audio
// The real program's sound: without a sound server it runs silent and still joins and ends
// cleanly; on a private server of its own it lists that server's devices, is heard by a join
// driver in the same room and hears it. Real time, every wait bounded.
#include "c_tjoinaudiotest.h"
#include "c_tjoindriverprocess.h"
#include "c_tprogramrunner.h"

#include <csignal>

namespace {
class ProgramAudio : public C_TJoinAudioTest
{
};
}  // namespace

TEST_F(ProgramAudio, WithoutASoundServerTheProgramJoinsSilentAndEndsCleanly)
{
    C_TProgramRunner runner(AudioHome(QStringLiteral("ann"), QStringLiteral("ann@example.test"), QStringLiteral("Secret12")));
    // The runner's sound server: a socket where nothing listens.
    const int ann = runner.Start({QStringLiteral("Qellan://?code=C7")});
    ASSERT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 118)) == ChannelSet(AllChannels()); }, kJoinMs))
        << Tail(runner.ReadLog()).toStdString();
    ASSERT_EQ(runner.Signal(ann, SIGTERM), 0) << Tail(runner.ReadLog()).toStdString();
    const QString log = runner.ReadLog();
    EXPECT_EQ(log.count(QStringLiteral("<ERROR> C_TWRTCAudioImpl::Init( cannot create AudioDeviceModule  "
                                       "webrtc::AudioDeviceModule::kPlatformDefaultAudio")),
              1)
        << AudioLines(log);
    EXPECT_FALSE(log.contains(QStringLiteral("Record Device : "))) << AudioLines(log);
}

TEST_F(ProgramAudio, OnItsOwnServerTheProgramSpeaksAndHearsAJoinDriver)
{
    C_TPulseServer serverA, serverB;
    ASSERT_TRUE(serverA.Start()) << serverA.Error().toStdString();
    ASSERT_TRUE(serverB.Start()) << serverB.Error().toStdString();
    ASSERT_TRUE(m_servers.SetRelay(true));
    C_TProgramRunner runner(AudioHome(QStringLiteral("ann"), QStringLiteral("ann@example.test"), QStringLiteral("Secret12")));
    runner.SetEnvironment(QStringLiteral("PULSE_SERVER"), serverA.Address());
    const int ann = runner.Start({QStringLiteral("Qellan://?code=C7")});
    ASSERT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 118)) == ChannelSet(AllChannels()); }, kJoinMs))
        << Tail(runner.ReadLog()).toStdString();
    for (const char* line : {"Record Device : Monitor of Speakers", "Record Device : Monitor of Microphone",
                             "Play Device : Speakers", "Play Device : Microphone"})
        EXPECT_TRUE(runner.ReadLog().contains(QLatin1String(line))) << line << "\n" << AudioLines(runner.ReadLog());

    C_TJoinDriverProcess b;
    b.SetEnvironment(QStringLiteral("PULSE_SERVER"), serverB.Address());
    ASSERT_TRUE(b.Start(AudioHome(QStringLiteral("bob"), QStringLiteral("bob@example.test"), QStringLiteral("Secret34")),
                        QStringLiteral("Qellan://?link=") + Link()))
        << b.ErrorText().toStdString();
    ASSERT_TRUE(Eventually([&] { return BothIn(b.Room()); }, kJoinMs)) << Tail(b.ReadLog()).toStdString();
    ASSERT_TRUE(Eventually([&] { return b.Audio().value(QStringLiteral("session_audio")).toBool(); }, kMediaMs));

    // The program's microphone, heard on B's speakers.
    const std::vector<qint16> heardByB = HeardBurstsRetried(serverB, serverA, 440);
    ASSERT_FALSE(HasFatalFailure());
    ExpectBurstsHeard(heardByB, 440);

    // B's microphone, heard on the program's speakers.
    const std::vector<qint16> heardByA = HeardBurstsRetried(serverA, serverB, 1000);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<qint16> heard = Loudest(heardByA, 2000);
    EXPECT_NEAR(PulseTestAudio::PeakBetween(heard, 100, 2000), 1000, 2) << AudioLines(runner.ReadLog());
    EXPECT_GE(PulseTestAudio::ShareBetween(heard, 960, 1040), 0.95);

    EXPECT_EQ(b.Quit(), 0);
    EXPECT_EQ(runner.Signal(ann, SIGTERM), 0) << Tail(runner.ReadLog()).toStdString();
}
