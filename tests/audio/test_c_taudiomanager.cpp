/*
 * Tests how the audio manager creates and ends its engine, passes settings on to it in order,
 * restarts audio, tracks speaking and plays sounds. The manager is observed from outside through
 * signals gathered by Watch(), log lines taken from the capture, and a sound player replaced by
 * one that the test holds. Taking the log lines also empties the capture, so a test takes them
 * once before the step it wants to check. Anything queued to the test's own thread runs only while
 * WaitFor() processes events.
 */
#include "c_taudiodevicemaker.h"
#include "c_taudiomanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tsoundfileplayer.h"
#include "c_tsoundthread.h"
#include "c_tstepaudiodevice.h"
#include "c_ttestclock.h"
#include "c_twrtcaudioimpl.h"
#include "tloglevellines.h"
#include "webrtc_log.h"

#include <api/task_queue/default_task_queue_factory.h>

#include <QCoreApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Every engine-bound signal of the manager, in emission order, as "Name(value)".
void Watch(C_TAudioManager& audio, QStringList& out)
{
    // The lambdas keep a reference to the list, so it must still exist whenever the manager emits.
    // They have no receiver object and therefore run directly in the emitting thread.
    QObject::connect(&audio, &C_TAudioManager::S_MuteMicro, [&out](bool m) { out << QStringLiteral("MuteMicro(%1)").arg(m); });
    QObject::connect(&audio, &C_TAudioManager::S_MuteSpeaker, [&out](bool m) { out << QStringLiteral("MuteSpeaker(%1)").arg(m); });
    QObject::connect(&audio, &C_TAudioManager::S_SetRecordingDevice, [&out](int d) { out << QStringLiteral("Recording(%1)").arg(d); });
    QObject::connect(&audio, &C_TAudioManager::S_SetPlayingDevice, [&out](int d) { out << QStringLiteral("Playing(%1)").arg(d); });
    QObject::connect(&audio, &C_TAudioManager::S_StartAudio, [&out] { out << QStringLiteral("Start"); });
    QObject::connect(&audio, &C_TAudioManager::S_StopAudio, [&out] { out << QStringLiteral("Stop"); });
}

// Polls the condition and processes this thread's events in between, so that queued calls can make
// it true. A condition that already holds returns at once, without processing events.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Whether the thread of this process with that kernel id is asleep (blocked), as
// /proc/self/task/<id>/stat says; false when it cannot be read.
bool ThreadSleeps(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    // The thread name stands in parentheses and may itself contain spaces or a closing
    // parenthesis, so the last one is searched for. In "12 (a) b) S 1" the state is two characters
    // after it.
    const int end = text.lastIndexOf(')');
    if (end < 0 || end + 2 >= text.size()) return false;
    const char state = text.at(end + 2);
    // D is the uninterruptible sleep, which is blocked just like S.
    return state == 'S' || state == 'D';
}

// The sound player as a test holds it: each play waits until released.
class C_THeldPlayer
{
public:
    C_THeldPlayer()
    {
        C_TSoundFilePlayer::Set([this](const QString& path) {
            {
                // The path is recorded before the wait, so a test that sees Played() grow knows
                // the play has begun. The lock ends with its block; held across the wait, it would
                // make Played() hang.
                QMutexLocker lock(&m_mutex);
                m_played << path;
            }
            m_release.acquire();
        });
    }
    ~C_THeldPlayer()
    {
        // Lets plays that are still held run out and waits for the last one before the function is
        // removed, because that function uses this object's mutex, list and semaphore.
        m_release.release(100);
        WaitFor([] { return !SoundPlaying.load(); });
        C_TSoundFilePlayer::Set({});
    }
    QStringList Played()
    {
        QMutexLocker lock(&m_mutex);
        return m_played;
    }
    QSemaphore m_release;

private:
    QMutex m_mutex;
    QStringList m_played;
};
}  // namespace

TEST(AudioManager, InitMakesTheEngineOnceAndShutDownEndsIt)
{
    C_TAudioManager audio;
    EXPECT_FALSE(audio.HasEngine());
    EXPECT_FALSE(audio.IsMicroEnabled());
    TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(audio.Init());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG2 C_TAudioManager::Init() New C_TWRTCAudioImpl() OK"));
    EXPECT_TRUE(audio.HasEngine());
    // With an engine in place a second Init() refuses.
    EXPECT_FALSE(audio.Init());
    // The dummy device lists nothing.
    EXPECT_TRUE(audio.GetRecordingDevices().isEmpty());
    EXPECT_TRUE(audio.IsMicroEnabled());
    // The VAD level's signal reaches nothing: the engine keeps level 3.
    emit audio.S_SetVADLevel(1);
    // An empty blocking call returns only after the engine's thread has handled what was queued
    // before it, so a VAD change on its way would show in the next line.
    QMetaObject::invokeMethod(audio.GetEngine(), [] {}, Qt::BlockingQueuedConnection);
    EXPECT_EQ(audio.GetEngine()->GetVADLevel(), 3);

    QStringList emitted;
    Watch(audio, emitted);
    EXPECT_TRUE(audio.ShutDown());
    EXPECT_FALSE(audio.HasEngine());
    EXPECT_FALSE(audio.IsMicroEnabled());
    EXPECT_FALSE(audio.IsSpeakerEnabled());
    EXPECT_TRUE(audio.GetPlayingDevices().isEmpty());
    // After the shutdown a setter still stores its value, as the device number 2 shows, but emits
    // nothing.
    audio.EnableMicro(true);
    audio.SetRecordingDevice(2);
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_EQ(audio.m_recordingDevice, 2);
    EXPECT_TRUE(audio.ShutDown());
}

TEST(AudioManager, ShutDownReturnsWithoutADeviceModule)
{
    C_TAudioDeviceMaker::Maker previous;
    // The maker yields a null device module; Init() succeeds all the same, and the shutdown must
    // not wait for a device.
    C_TAudioDeviceMaker::Set([] { return rtc::scoped_refptr<webrtc::AudioDeviceModule>(); });
    C_TAudioManager audio;
    EXPECT_TRUE(audio.Init());
    EXPECT_TRUE(audio.ShutDown());
    EXPECT_FALSE(audio.HasEngine());
    // Back to the test main's dummy device.
    static std::unique_ptr<webrtc::TaskQueueFactory> queues = webrtc::CreateDefaultTaskQueueFactory();
    // The maker stays installed after this test and uses the task queue factory later, which is
    // why the factory is static.
    C_TAudioDeviceMaker::Set(
        [] { return webrtc::AudioDeviceModule::Create(webrtc::AudioDeviceModule::kDummyAudio, queues.get()); });
}

TEST(AudioManager, SignalsReachTheEngineInTheirOrder)
{
    C_TAudioManager audio;
    ASSERT_TRUE(audio.Init());
    TestLogLines::TakeLevelAndText();
    audio.EnableMicro(false);
    audio.EnableSpeaker(true);
    audio.EnableMicro(true);
    // The bitrate goes out last, so its arrival shows that the three switches before it have been
    // handled. The engine reports eight times the number given: 4000 becomes 32000.
    audio.SetTargetBitrate(4000);
    ASSERT_TRUE(WaitFor([&] { return audio.GetEngine()->GetTargetBitrate() == 32000; }));
    QStringList order;
    for (const QString& line : TestLogLines::TakeLevelAndText())
        if (line.startsWith("SIGNIFICANT")) order << line;
    EXPECT_EQ(order, QStringList({"SIGNIFICANT Micro OFF", "SIGNIFICANT Speaker ON", "SIGNIFICANT Micro ON"}));
    EXPECT_TRUE(audio.IsMicroEnabled());
}

TEST(AudioManager, RestartAudioReselectsTheDevicesThenStartsOrRestarts)
{
    // The devices are reselected in each case. A test start adds Start only when no session audio
    // runs; an ordinary restart adds Stop and Start only when it does.
    const struct
    {
        bool forTest;
        bool sessionAudio;
        QStringList emitted;
        // What IsRunning() says afterwards. It follows the session's audio, so a start for a test
        // leaves it false.
        bool after;
    } cases[] = {
        {true, false, {"Recording(3)", "Playing(4)", "Start"}, false},
        {true, true, {"Recording(3)", "Playing(4)"}, true},
        {false, true, {"Recording(3)", "Playing(4)", "Stop", "Start"}, true},
        {false, false, {"Recording(3)", "Playing(4)"}, false},
    };
    C_TAudioManager audio;
    ASSERT_TRUE(audio.Init());
    QStringList emitted;
    Watch(audio, emitted);
    for (const auto& c : cases) {
        emitted.clear();
        // The members are set directly, so that no signal of a setter mixes with those of
        // RestartAudio().
        audio.m_recordingDevice = 3;
        audio.m_playingDevice = 4;
        audio.m_sessionAudio = c.sessionAudio;
        audio.RestartAudio(c.forTest);
        EXPECT_EQ(emitted, c.emitted) << c.forTest << c.sessionAudio;
        EXPECT_EQ(audio.IsRunning(), c.after);
    }
    // A test stop leaves a session's audio alone.
    emitted.clear();
    audio.m_sessionAudio = true;
    audio.StopAudioTest();
    EXPECT_TRUE(emitted.isEmpty());
    audio.m_sessionAudio = false;
    audio.StopAudioTest();
    EXPECT_EQ(emitted, QStringList{"Stop"});
    audio.StartAudio();
    EXPECT_TRUE(audio.IsRunning());
    audio.StopAudio();
    EXPECT_FALSE(audio.IsRunning());
}

TEST(AudioManager, SpeakingLastsOneSecondByTheWallClock)
{
    C_TScopedTestClock clock;
    C_TAudioManager audio;
    EXPECT_FALSE(audio.IsSpeaking());
    audio.MarkSpeaking();
    // The limit is inclusive: at 1000 ms the mark still counts, at 1001 ms it has lapsed.
    clock->Advance(1000);
    EXPECT_TRUE(audio.IsSpeaking());
    clock->Advance(1);
    EXPECT_FALSE(audio.IsSpeaking());
    audio.MarkSpeaking();
    // With the wall clock set back by 5 s the mark lies in the future, and that must not count as
    // speaking.
    clock->SetWallMs(clock->WallMs() - 5000);
    EXPECT_FALSE(audio.IsSpeaking());
    audio.MarkSpeaking();
    audio.ClearSpeaking();
    EXPECT_FALSE(audio.IsSpeaking());
}

TEST(AudioManager, SoundsAreLoadedAndPlayedOneAtATime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ding.wav"));
    // An empty file is enough, since the held player never opens it.
    QFile(path).open(QIODevice::WriteOnly);
    C_TAudioManager audio;
    // Ids start at 1, and loading the same path again yields a new id.
    EXPECT_EQ(audio.LoadSound(path), 1);
    EXPECT_EQ(audio.LoadSound(path), 2);
    EXPECT_EQ(audio.GetSoundPath(2), path);
    // A resource that does not exist keeps its id; its copy is missing.
    EXPECT_EQ(audio.LoadSound(QStringLiteral(":/test/none.wav")), 3);
    EXPECT_TRUE(audio.GetSoundPath(3).endsWith(QLatin1String("cache/none.wav")));

    C_THeldPlayer player;
    TestLogLines::TakeLevelAndText();
    // No sound has the id 9, so nothing is played for it; the final list of played paths holds a
    // single entry.
    audio.PlaySound(9);
    audio.PlaySound(1);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TSoundThread start"));
    ASSERT_TRUE(WaitFor([&] { return player.Played().size() == 1; }));
    audio.PlaySound(2);  // dropped: one sound at a time
    // Exactly one permit ends the play in progress; a spare one would let a later play pass
    // without being held.
    player.m_release.release();
    ASSERT_TRUE(WaitFor([&] { return TestLogLines::TakeLevelAndText().contains("LOG1 C_TSoundThread run() ended"); }));
    EXPECT_EQ(player.Played(), QStringList{path});

    // Two calls in a row, before the first thread has begun to play: the second is dropped.
    ASSERT_TRUE(WaitFor([] { return !SoundPlaying.load(); }));
    TestLogLines::TakeLevelAndText();
    audio.PlaySound(1);
    audio.PlaySound(2);
    EXPECT_EQ(TestLogLines::TakeLevelAndText().count("LOG1 C_TSoundThread start"), 1);
    ASSERT_TRUE(WaitFor([&] { return player.Played().size() == 2; }));
    player.m_release.release();
    ASSERT_TRUE(WaitFor([&] { return TestLogLines::TakeLevelAndText().contains("LOG1 C_TSoundThread run() ended"); }));
    // The log line of the thread's end is not taken as proof that the playing flag is down, so the
    // flag is awaited separately.
    ASSERT_TRUE(WaitFor([] { return !SoundPlaying.load(); }));
    EXPECT_EQ(player.Played(), QStringList({path, path}));
}

TEST(AudioManager, SoundThreadsStartedTogetherPlayOneAfterTheOther)
{
    C_THeldPlayer player;
    auto* first = new C_TSoundThread(QStringLiteral("a.wav"));
    auto* second = new C_TSoundThread(QStringLiteral("b.wav"));
    // Becomes null when the thread object is deleted, which lets the end of the test see the
    // deletion.
    QPointer<C_TSoundThread> watch(second);
    std::atomic<long> secondId{0};
    // The direct connection runs the lambda in the new thread itself; a queued one would report
    // the id of the test's thread.
    QObject::connect(second, &QThread::started, second, [&secondId] { secondId = long(syscall(SYS_gettid)); },
                     Qt::DirectConnection);
    first->start();
    ASSERT_TRUE(WaitFor([&] { return player.Played().size() == 1; }));
    second->start();
    // Once started, the second thread sleeps first on the lock the first holds; played at
    // once, it would sleep only in the held player, after its play was recorded.
    ASSERT_TRUE(WaitFor([&] { return secondId != 0 && ThreadSleeps(secondId); }));
    EXPECT_EQ(player.Played().size(), 1);
    // One permit ends the first play and frees the lock, and the second thread then reaches the
    // player and is held there in turn.
    player.m_release.release();
    ASSERT_TRUE(WaitFor([&] { return player.Played().size() == 2; }));
    player.m_release.release();
    // Finished threads delete themselves.
    ASSERT_TRUE(WaitFor([&] { return watch.isNull(); }));
}

TEST(AudioManager, AThreadEndedPrematurelyRestartsTheSessionAudioOnTheGuiThread)
{
    C_TAudioManager audio;
    ASSERT_TRUE(audio.Init());
    QStringList emitted;
    Watch(audio, emitted);
    audio.m_sessionAudio = true;
    // Only the log line: the main's audio manager is not this one, so no restart here; the
    // restart itself is queued to the GUI thread when called from another thread.
    std::thread other([&] { audio.RestartAudio(false); });
    // The thread has ended and yet nothing was emitted: the restart waits in this thread's event
    // queue until WaitFor() below processes it.
    other.join();
    EXPECT_TRUE(emitted.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return emitted.size() == 4; }));
    EXPECT_EQ(emitted, QStringList({"Recording(0)", "Playing(0)", "Stop", "Start"}));

    Webrtc_Log sink;
    TestLogLines::TakeLevelAndText();
    // The byte 0xFF never occurs in UTF-8, so the logged line must show the replacement character
    // in its place. The space after it also ends the hex escape, which would swallow a following
    // hex digit.
    std::thread logger([&] { sink.OnLogMessage("(x.cc:1): \xff message\n"); });
    logger.join();
    const QStringList lines = TestLogLines::TakeLevelAndText();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("(x.cc:1): \uFFFD message"))) << lines.last().toStdString();
}
