// ctest: cost 11
// The client program as a user starts it: start-up, shutdown by signal, and the hand-over of
// a second start to the running instance. Each case has a HOME and a runtime folder of its own.
#include "c_tprogramrunner.h"
#include "c_ttempfoldertest.h"
#include "tconffiles.h"
#include "tinitlog.h"
#include "tversion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <vector>

namespace {
constexpr char kStartEnd[] = "--------------C_TMain::Start() End ------------------------";

// Index of each text in the log, searched in order; -1 from the first one missing on.
QList<int> PositionsInOrder(const QString& log, const QStringList& texts, QString* missing)
{
    QList<int> positions;
    int from = 0;
    for (const QString& text : texts) {
        const int at = log.indexOf(text, from);
        if (at < 0) {
            if (missing->isEmpty()) *missing = text;
            positions << -1;
            continue;
        }
        positions << at;
        from = at + text.size();
    }
    return positions;
}

class Qellan : public C_TTempFolderTest
{
protected:
    void SetUp() override
    {
        C_TTempFolderTest::SetUp();
        m_runner = std::make_unique<C_TProgramRunner>(m_root);
    }
    QString ClientConf() const { return m_runner->UserDataFolder() + "nolu.client.conf"; }
    // Starts an instance and waits until the given launch runs its update step.
    int StartRunning(int launch = 1)
    {
        const int index = m_runner->Start();
        EXPECT_TRUE(m_runner->WaitForLaunchLine(launch, kStartEnd)) << m_runner->ReadLog().toStdString();
        return index;
    }
    std::unique_ptr<C_TProgramRunner> m_runner;
};
}

TEST_F(Qellan, StartUpWritesItsLinesInOrderAndSigtermEndsItCleanly)
{
    const int a = StartRunning();
    ASSERT_EQ(m_runner->Signal(a, SIGTERM), 0);
    const QString log = m_runner->ReadLog();

    QStringList expected = {
        " <SIGNIFICANT> -----------------------------------    New launch   ----------------------------------------------",
        "Qellan_Gorvane_WIN", "C_TMain::Init() > Init",
        "C_TMain::Init() > App version = " + QString(TVersion::kText) + " protocol = 5.2", "C_TMain::Init() > Renderer Soft",
        "C_TMain::Init() > Nb Screen = 1", "C_TMain::Init() > Screen Index 0 width: 800 height: 600"};
    for (const QString& line : TestSupport::InitCreationLines()) expected << QStringLiteral(" <LOG2> ") + line;
    expected << "<CONF> C_TMain::InitConf() > CONF " << "C_TMain::InitConf() > OK"
             << "C_TMain::Init() > new C_TMirelCache()" << "C_TMain::Init() > C_TMirelCache Init OK"
             << "C_TMain::Init() > m_dropManager Init OK" << "C_TMain::Init() > m_audioManager Init OK"
             << " <SIGNIFICANT> C_TMain::Init() > end" << " <LOG1> UI " << "C_TMain::SetupMainWindow() > new devtool()"
             << "---------------------------------C_TMain::Start() -----------------------------------------------"
             << kStartEnd;
    QString missing;
    PositionsInOrder(log, expected, &missing);
    EXPECT_TRUE(missing.isEmpty()) << "missing or out of order: " << missing.toStdString() << "\n" << log.toStdString();
    // 28 of the managers' creation, 4 of the disk cache, the drop object and the audio.
    EXPECT_EQ(log.count(" <LOG2> C_TMain::Init() >"), 32);
    EXPECT_FALSE(log.contains("Record Device : "));

    for (const char* conf : {"<CONF> C_TMain::InitConf() > CONF MICRO_ENABLE : 1",
                             "<CONF> C_TMain::InitConf() > CONF CLOSE_PROPERLY : 0",
                             "<CONF> C_TMain::InitConf() > CONF TCONF_LOG_SESSION_ID : 1",
                             "<CONF> C_TMain::InitConf() > CONF Language : en"})
        EXPECT_TRUE(log.contains(conf)) << conf;

    // The shutdown, once each, with the report of the instance counters.
    EXPECT_EQ(log.count("C_TMain::Stop() Called"), 1);
    EXPECT_EQ(log.count("C_TMain::DeleteComponents() Called"), 1);
    EXPECT_TRUE(log.contains(" <SIGNIFICANT> C_TMain::Shut() > Shut"));
    const QString stars(47, '*');
    const int firstStars = log.indexOf(stars);
    EXPECT_GE(firstStars, 0);
    EXPECT_GT(log.indexOf(stars, firstStars + 47), firstStars);
    EXPECT_TRUE(log.contains(QString(59, '-') + "<<"));
    EXPECT_EQ(TestSupport::StoredValue(ClientConf(), "#9#"), "1");
    EXPECT_EQ(QFileInfo(ClientConf()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(Qellan, SigintEndsItLikeSigterm)
{
    const int a = StartRunning();
    ASSERT_EQ(m_runner->Signal(a, SIGINT), 0);
    EXPECT_EQ(m_runner->ReadLog().count("C_TMain::DeleteComponents() Called"), 1);
    EXPECT_EQ(TestSupport::StoredValue(ClientConf(), "#9#"), "1");
}

// SIGTERM within 50 ms, 50 times: half of the starts take it that early after the process
// began (before the relay is in place its own action ends them), the other half that early
// after the start ended, while the controller's first requests to the back end (the version
// reports among them) may still be looking up their host. Each ends within 5 s, the later
// half by the usual shutdown.
TEST_F(Qellan, FiftyStartsSignalledWithin50MsEachEndWithinFiveSeconds)
{
    constexpr int kStarts = 50;
    constexpr int kAtOnce = 5;
    constexpr qint64 kEndMs = 5000;
    for (int first = 0; first < kStarts; first += kAtOnce) {
        struct S_TStart
        {
            std::unique_ptr<C_TProgramRunner> runner;
            QElapsedTimer signalled;
            int delayMs = 0;
            bool afterTheStart = false;
        };
        std::vector<S_TStart> starts(kAtOnce);
        auto signal = [](S_TStart& start) {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < start.delayMs) QThread::msleep(1);
            ::kill(static_cast<pid_t>(start.runner->ProcessId(0)), SIGTERM);
            start.signalled.start();
        };
        for (int i = 0; i < kAtOnce; ++i) {
            S_TStart& start = starts[i];
            const QString root = m_root + QStringLiteral("/start%1").arg(first + i);
            ASSERT_TRUE(QDir().mkpath(root));
            start.runner = std::make_unique<C_TProgramRunner>(root);
            start.delayMs = ((first + i) * 7) % 50;
            start.afterTheStart = (first + i) % 2 == 1;
            start.runner->Start();
            ASSERT_GT(start.runner->ProcessId(0), 0);
            if (!start.afterTheStart) signal(start);
        }
        for (S_TStart& start : starts) {
            if (!start.afterTheStart) continue;
            ASSERT_TRUE(start.runner->WaitForLaunchLine(1, kStartEnd)) << start.runner->ReadLog().toStdString();
            signal(start);
        }
        for (S_TStart& start : starts) {
            SCOPED_TRACE(testing::Message() << "signalled " << start.delayMs << " ms after the "
                                            << (start.afterTheStart ? "start's end" : "process began"));
            const int code = start.runner->WaitForExit(0, int(std::max<qint64>(0, kEndMs - start.signalled.elapsed())));
            ASSERT_NE(code, -1) << "still running 5 s after the signal\n" << start.runner->ReadLog().toStdString();
            if (code != 0) {
                EXPECT_FALSE(start.afterTheStart) << "exit code " << code;
                EXPECT_EQ(start.runner->ExitSignal(0), SIGTERM) << "exit code " << code;
                continue;
            }
            const QString log = start.runner->ReadLog();
            EXPECT_EQ(log.count("C_TMain::DeleteComponents() Called"), 1) << log.toStdString();
            EXPECT_TRUE(log.contains(QString(59, '-') + "<<")) << log.toStdString();
        }
    }
}

TEST_F(Qellan, ThreeStartsCountTheLaunchAndKeepTheEarlierLogs)
{
    QStringList logs;
    for (int run = 1; run <= 3; ++run) {
        const int index = StartRunning(run);
        ASSERT_EQ(m_runner->Signal(index, SIGTERM), 0);
        EXPECT_EQ(TestSupport::StoredValue(ClientConf(), "#51#"), QString::number(run));
        logs.prepend(m_runner->ReadLog());
    }
    EXPECT_EQ(m_runner->ReadLog(1), logs[1]);
    EXPECT_EQ(m_runner->ReadLog(2), logs[2]);
}

TEST_F(Qellan, ConfidentialSettingsNeverReachTheLog)
{
    TestSupport::ConfEntries entries;
    for (const char* key : {"Pswd", "ProxyPswd", "RoomPswd", "PswdTmp", "CONTACT_PSEUDO_a@b", "h:1_ask_proxy_credentials_pwd"})
        entries.append({key, QStringLiteral("secret-") + key});
    entries.append({QStringLiteral("Login"), QStringLiteral("someone@example.org")});
    ASSERT_TRUE(TestSupport::WriteConf(ClientConf(), entries));

    const int a = StartRunning();
    ASSERT_EQ(m_runner->Signal(a, SIGTERM), 0);
    const QString log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains("<CONF> C_TMain::InitConf() > CONF Login : someone@example.org"));
    EXPECT_FALSE(log.contains("secret-")) << log.toStdString();
    for (const char* key : {"Pswd :", "ProxyPswd :", "RoomPswd :", "PswdTmp :", "CONTACT_PSEUDO_", "_ask_proxy_credentials_pwd"})
        EXPECT_FALSE(log.contains(QStringLiteral("CONF ") + key)) << key;
}

TEST_F(Qellan, ASecondStartHandsItsLinkAndProjectToTheRunningInstance)
{
    const int a = StartRunning();

    EXPECT_EQ(m_runner->Run({"QELLAN://?link=L1&code=C9"}), 0);
    EXPECT_TRUE(m_runner->IsRunning(a));

    const QString lock = m_runner->UserDataFolder() + "toLoad.lock";
    EXPECT_EQ(m_runner->Run({"/tmp/x/p.txt"}), 0);
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_EQ(m_runner->Run({"/tmp/x/p.nlso"}), 0);
    // The running instance reads the path from the file, takes the file away and opens the
    // save; the save stand-in finds none there.
    EXPECT_TRUE(m_runner->WaitForLogLine("C_TSaveManager::AddCustomSaveToSaveList() Invalid Meeting /tmp/x/p.nlso"))
        << m_runner->ReadLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lock));

    EXPECT_TRUE(m_runner->IsRunning(a));
    // Read after the end: between two steps the log writes its lines out only with the next one.
    EXPECT_EQ(m_runner->Signal(a, SIGTERM), 0);
    EXPECT_TRUE(m_runner->ReadLog().contains("C_TMain::SetLinkToJoin > L1")) << m_runner->ReadLog().toStdString();
    // The second starts appended to the running instance's log instead of rotating it, a
    // line each that says where their command line went.
    EXPECT_FALSE(QFileInfo::exists(m_runner->LogFile(1)));
    EXPECT_EQ(m_runner->ReadLog().count("<LOG1> main() > the command line went to the running instance"), 3)
        << m_runner->ReadLog().toStdString();
}

TEST_F(Qellan, ARestartedStartSkipsTheInstanceTestAndRunsItself)
{
    const int a = StartRunning();
    // "/restart" (with "/hide") never hands over: it runs as an instance of its own.
    const int b = m_runner->Start({"/hide", "/restart"});
    EXPECT_TRUE(m_runner->WaitForLaunchLine(2, kStartEnd)) << m_runner->ReadLog().toStdString();
    EXPECT_TRUE(m_runner->IsRunning(a));
    EXPECT_TRUE(m_runner->IsRunning(b));
    EXPECT_EQ(m_runner->Signal(b, SIGTERM), 0);
    EXPECT_EQ(m_runner->Signal(a, SIGTERM), 0);
}

TEST_F(Qellan, AfterACrashTheNextStartIsTheFirstInstance)
{
    const int a = StartRunning();
    m_runner->Signal(a, SIGKILL);
    // The socket of the killed instance is left behind; nobody answers on it.
    const int b = m_runner->Start();
    EXPECT_TRUE(m_runner->WaitForLaunchLine(2, kStartEnd)) << m_runner->ReadLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_runner->LogFile(1)));  // it rotated: it is the first instance
    EXPECT_TRUE(m_runner->IsRunning(b));
    EXPECT_EQ(m_runner->Signal(b, SIGTERM), 0);
}
