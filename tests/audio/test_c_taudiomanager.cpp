#include "c_taudiomanager.h"
#include "c_tcalltracerecorder.h"
#include "c_ttestanswers.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {
// Every signal of the manager, in emission order, as "Name(value)".
QStringList* Watch(C_TAudioManager& audio, QStringList& out)
{
    QObject::connect(&audio, &C_TAudioManager::S_MuteMicro, [&out](bool m) { out << QStringLiteral("MuteMicro(%1)").arg(m); });
    QObject::connect(&audio, &C_TAudioManager::S_MuteSpeaker, [&out](bool m) { out << QStringLiteral("MuteSpeaker(%1)").arg(m); });
    QObject::connect(&audio, &C_TAudioManager::S_SetRecordingDevice, [&out](int d) { out << QStringLiteral("Recording(%1)").arg(d); });
    QObject::connect(&audio, &C_TAudioManager::S_SetPlayingDevice, [&out](int d) { out << QStringLiteral("Playing(%1)").arg(d); });
    QObject::connect(&audio, &C_TAudioManager::S_StartAudio, [&out] { out << QStringLiteral("Start"); });
    QObject::connect(&audio, &C_TAudioManager::S_StopAudio, [&out] { out << QStringLiteral("Stop"); });
    return &out;
}
}

TEST(AudioManager, EnableMicroAndSpeakerEmitTheMuteOnlyWithAnEngine)
{
    C_TAudioManager audio;
    QStringList emitted;
    Watch(audio, emitted);
    TestSupport::TraceClear();

    audio.EnableMicro(false);
    audio.EnableSpeaker(true);
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_EQ(audio.GetEngineThread(), nullptr);

    TestSupport::Arm(QStringLiteral("C_TAudioManager::HasEngine"), true);
    ASSERT_NE(audio.GetEngineThread(), nullptr);
    EXPECT_FALSE(audio.GetEngineThread()->isRunning());
    audio.EnableMicro(false);
    audio.EnableMicro(true);
    audio.EnableSpeaker(false);
    EXPECT_EQ(emitted, QStringList({QStringLiteral("MuteMicro(1)"), QStringLiteral("MuteMicro(0)"),
                                    QStringLiteral("MuteSpeaker(1)")}));
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TAudioManager::EnableMicro(false)")), 2);

    // Deleting the engine ends the emissions again.
    audio.DeleteEngineThread();
    EXPECT_FALSE(audio.HasEngine());
    EXPECT_EQ(audio.GetEngineThread(), nullptr);
    emitted.clear();
    audio.EnableMicro(true);
    EXPECT_TRUE(emitted.isEmpty());
}

TEST(AudioManager, RestartAudioEmitsDevicesThenStartOrStopStart)
{
    const struct
    {
        bool engine;
        bool startOnly;
        bool sessionAudio;
        bool running;
        QStringList emitted;
    } cases[] = {
        {false, true, false, false, {}},
        {false, false, false, true, {}},
        {true, true, false, false, {"Recording(3)", "Playing(4)", "Start"}},
        {true, true, true, false, {"Recording(3)", "Playing(4)"}},
        {true, false, false, true, {"Recording(3)", "Playing(4)", "Stop", "Start"}},
        {true, false, false, false, {"Recording(3)", "Playing(4)"}},
    };
    for (const auto& c : cases) {
        C_TAudioManager audio;
        QStringList emitted;
        Watch(audio, emitted);
        TestSupport::Arm(QStringLiteral("C_TAudioManager::HasEngine"), c.engine);
        audio.m_recordingDevice = 3;
        audio.m_playingDevice = 4;
        audio.m_sessionAudio = c.sessionAudio;
        audio.SetRunning(c.running);
        audio.RestartAudio(c.startOnly);
        EXPECT_EQ(emitted, c.emitted) << "engine " << c.engine << " startOnly " << c.startOnly << " session "
                                      << c.sessionAudio << " running " << c.running;
        EXPECT_EQ(audio.GetRestartCount(), 1);
    }
}
