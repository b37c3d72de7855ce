// The WEBRTC level: its engine watchdog and its line cap for the life of the process.
// One test: the cap counts every call the process makes.
#include "c_taudiomanager.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "tbackendlog.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

void WebrtcQuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

TEST(LogFileWebrtc, WatchdogRestartsRunningAudioAndCapHoldsAtTenThousandAndOne)
{
    const QtMessageHandler oldHandler = qInstallMessageHandler(WebrtcQuietMessages);
    // Its construction opens the log in the user data folder: before the test's own Open.
    C_TMain* main = C_TMain::Create();
    C_TLogFile* log = C_TLogFile::GetInstance();
    ASSERT_NE(log, nullptr);
    const QString folder = TestSupport::HomeDir() + QStringLiteral("/Log/");
    QDir().mkpath(folder);
    ASSERT_TRUE(log->Open(folder));
    log->SetAlwaysFlush(false);

    C_TAudioManager audio;
    main->SetAudioManager(&audio);
    // A restart of the session's audio stops it (and, with an engine, starts it again). No
    // engine here: its start-up would log WEBRTC lines of its own.
    int restarts = 0;
    QObject::connect(&audio, &C_TAudioManager::S_StopAudio, [&restarts] { ++restarts; });
    ASSERT_NE(C_TNoluBE::Create(), nullptr);
    TestSupport::TraceClear();
    const QString ended = QStringLiteral("(audio_device_impl.cc:412): Audio thread has ended pre-maturely\n");

    // Three calls while enabled.
    log->LogWebrtc(ended);  // engine stopped: nothing to restart
    EXPECT_EQ(restarts, 0);
    audio.m_sessionAudio = true;
    log->LogWebrtc(QStringLiteral("Thread has ended pre-maturely\n"));  // the test is case-sensitive
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(TestSupport::BackEndLog().isEmpty());
    log->LogWebrtc(ended);
    EXPECT_EQ(restarts, 1);
    const QList<TestSupport::S_TBackEndLogEntry> handed = TestSupport::BackEndLog();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].key, QStringLiteral("WEBRTC"));
    EXPECT_EQ(handed[0].value, QStringLiteral("Thread has ended pre-maturely"));

    // Calls while the log is disabled count as well.
    log->SetEnabled(false);
    for (int i = 0; i < 10; ++i) log->LogWebrtc(QStringLiteral("disabled\n"));
    log->SetEnabled(true);

    // Threads racing to the cap write exactly what is left of it.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([log, t] {
            for (int i = 0; i < 3000; ++i) log->LogWebrtc(QStringLiteral("t%1 %2\n").arg(t).arg(i));
        });
    for (std::thread& t : threads) t.join();

    // Past the cap: not written, and the watchdog no longer runs.
    audio.m_sessionAudio = true;
    log->LogWebrtc(QStringLiteral("one too many\n"));
    log->LogWebrtc(ended);
    EXPECT_EQ(restarts, 1);
    log->FlushOnce();
    log->Log1(QStringLiteral("end"), QStringLiteral("/src/webrtc.cpp#1"));

    QFile file(folder + QStringLiteral("Log-0.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count(" <WEBRTC> "), 10001 - 10);
    EXPECT_EQ(bytes.count(" <WEBRTC> t"), 10001 - 13);
    EXPECT_FALSE(bytes.contains("one too many"));
    EXPECT_FALSE(bytes.contains("disabled"));
    EXPECT_TRUE(bytes.endsWith(" <LOG1> end\r\n"));

    main->SetAudioManager(nullptr);
    qInstallMessageHandler(oldHandler);
}

}
