// ctest: one process per case
// (The uptime clock starts with the process's first controller, which these cases check.)
// Controller construction, Init, SetupMainWindow and AttachGUI.
#include "taudioenginelines.h"
#include "c_tcontrollertest.h"

#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tclientsynchitem.h"
#include "c_tdataholder.h"
#include "c_tdeploymentsettings.h"
#include "c_tdevtools.h"
#include "c_tinput.h"
#include "c_tloginmanager.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_tprocinfo.h"
#include "c_trendererview2dm.h"
#include "c_ttempfoldertest.h"
#include "i_tmessageemitter.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tdeployment.h"
#include "tinitlog.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>

#include <cstdlib>

namespace {
// Fixed processor and memory files, so the machine lines and the texture budget are known.
void UseFixedProcFiles()
{
    const QString root = TestSupport::HomeDir() + QStringLiteral("/proc");
    TestSupport::WriteFile(root + QStringLiteral("/meminfo"),
                           "MemTotal:        4096000 kB\nMemFree:          100000 kB\nMemAvailable:    2457600 kB\n");
    TestSupport::WriteFile(root + QStringLiteral("/cpuinfo"), "processor\t: 0\nmodel name\t: Test CPU 3000\n");
    C_TProcInfo::SetRoot(root);
}

const QString kTag = QStringLiteral("C_TMain::Init() > ");
}

class C_TMainInitTest : public C_TControllerTest
{
};

TEST_F(C_TMainInitTest, InitWritesItsLinesInOrder)
{
    // The built-in back-end hosts, not the loopback ones of the tests; a program started
    // without an override file reads no file either.
    qunsetenv(C_TDeploymentSettings::kOverrideVariable);
    C_TDeploymentSettings::Reload();
    UseFixedProcFiles();
    m_main = C_TMain::Create();
    TakeLog();
    m_main->Init();
    const QStringList lines = TakeLog();

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QStringList before{
        "LOG1 ",
        "LOG1 >>" + QString(98, '-'),
        "SIGNIFICANT -----------------------------------    New launch   "
        "----------------------------------------------",
        "LOG1 " + QString(98, '-'),
        "LOG1 Qellan_Gorvane_WIN",
        "LOG1 C_TMain::Init() > Init",
        "LOG1 " + kTag + "application dir = " + C_TPathManager::GetInstance()->GetAppFolder(),
        "LOG1 C_TMain::Init() > App version = " + QString(TVersion::kText) + " protocol = 5.2",
        "LOG1 " + kTag + "OS = " + GetOSName(),
        "LOG1 C_TMain::Init() > Renderer Soft",
        "LOG1 C_TMain::Init() > cpu Test CPU 3000",
        "LOG1 " + kTag + "ram " + GetMemoryInfo(),
        "LOG1 C_TMain::Init() > Nb Screen = 1",
        "LOG1 C_TMain::Init() > Primary Screen Index = 0",
        "LOG1 C_TMain::Init() > Screen Index 0 width: 800 height: 600",
        "LOG1 " + kTag + "DPI X,Y : " + QString::number(qRound(screen->physicalDotsPerInchX())) + ", " +
            QString::number(qRound(screen->physicalDotsPerInchY())),
    };
    for (int n = 1; n <= 5; ++n)
        before << "LOG1 " + kTag + QString("BACKEND_API_HOST_%1 = ").arg(n) +
                      QString::fromLatin1(TDeployment::kApiHosts[n - 1]);
    before << "LOG1 " + kTag + "BACKEND_API_HOST_6 = " + QString::fromLatin1(TDeployment::kLogHost);
    ASSERT_EQ(before.size(), 22);

    QStringList after{
        "LOG2 C_TMain::Init() > new C_TMirelCache()",
        "LOG2 C_TMain::Init() > C_TMirelCache Init OK",
        "LOG2 C_TMain::Init() > m_dropManager Init OK",
        // The audio engine's Init, on the test main's dummy device, which has no devices.
        "LOG2 C_TAudioManager::Init() New C_TWRTCAudioImpl() OK",
        "LOG2 C_TMain::Init() > m_audioManager Init OK",
        // The customisation extraction, outside developer mode.
        "LOG1 C_TMain::ExtractCusto()",
        "LOG1 C_TMain::LoadCusto() User not in dev mode",
        // An empty machine hive: the crash-dump key is made, not found; no device key.
        "LOG1 C_TMain::InitAdmin()",
        "LOG1 C_TMain::InitBox()",
        "LOG1 C_TMain::InitBox() > end",
        "SIGNIFICANT C_TMain::Init() > end",
        "LOG1 ",
    };
    const int engineAt = int(after.indexOf("LOG2 C_TMain::Init() > m_audioManager Init OK"));
    const QStringList engine = TestSupport::AudioEngineInitLines("-1--1", "-1--1");
    for (int i = 0; i < engine.size(); ++i) after.insert(engineAt + i, engine[i]);

    ASSERT_GE(lines.size(), before.size() + 28 + after.size());
    EXPECT_EQ(lines.mid(0, before.size()), before);
    EXPECT_EQ(lines.mid(lines.size() - after.size()), after);

    // The managers' creation: the 28 lines in table order, with the lines the managers write
    // themselves as they come up (the bandwidth manager logs its default settings, the network
    // manager the system's network configurations).
    const QString lastMade = "LOG2 C_TMain::Init() > new C_TVideoManager()";
    const int end = lines.indexOf(lastMade);
    ASSERT_GT(end, before.size());
    QStringList made;
    for (const QString& line : lines.mid(before.size(), end + 1 - before.size())) {
        if (line.startsWith("LOG2 C_TMain::Init() >"))
            made << line.mid(5);
        else
            EXPECT_TRUE(line.startsWith("LOG1 C_TBandwitdthManager::")
                        || line.startsWith("SIGNIFICANT <NETWORK> C_TNetworkManager")
                        || line.startsWith("WARNING C_TNetworkManager::FindNetworkConfiguration()"))
                << line.toStdString();
    }
    EXPECT_EQ(made, TestSupport::InitCreationLines());

    // Between the creation and the end: the configuration start-up's own lines.
    const QStringList conf = lines.mid(end + 1, lines.size() - (end + 1) - after.size());
    EXPECT_TRUE(TestSupport::AnyLineContains(conf, "C_TMain::InitConf() > OK"));
    // No audio device exists: no device lines.
    EXPECT_FALSE(TestSupport::AnyLineContains(lines, "Record Device : "));
    EXPECT_FALSE(TestSupport::AnyLineContains(lines, "Play Device : "));
}

TEST_F(C_TMainInitTest, InitCreatesTheManagersAndRunsTheLaterSteps)
{
    CreateAndInit();

    EXPECT_NE(I_TMessageEmitter::Get(), nullptr);
    EXPECT_NE(C_TBandwitdthManager::GetInstance(), nullptr);
    EXPECT_NE(C_TDataHolder::GetInstance(), nullptr);
    EXPECT_NE(I_TServersManager::Get(), nullptr);
    EXPECT_NE(I_TPackageManager::Get(), nullptr);
    EXPECT_NE(m_main->GetResourceManager(), nullptr);
    EXPECT_NE(m_main->GetDropManager(), nullptr);
    EXPECT_NE(m_main->GetItemManager(), nullptr);
    EXPECT_NE(C_TRendererView2DM::GetInstance(), nullptr);
    EXPECT_NE(C_TInput::GetInstance(), nullptr);
    EXPECT_NE(C_TClientSynchItem::GetInstance(), nullptr);
    EXPECT_NE(C_TNoluBE::Get(), nullptr);
    EXPECT_NE(C_TLoginManager::GetInstance(), nullptr);
    EXPECT_NE(m_main->GetChatManager(), nullptr);
    EXPECT_NE(m_main->GetContactManager(), nullptr);
    EXPECT_NE(m_main->GetSaveManager(), nullptr);
    EXPECT_NE(m_main->GetSaveAndExport(), nullptr);
    EXPECT_NE(m_main->GetNetworkManager(), nullptr);
    EXPECT_NE(m_main->GetNetworkState(), nullptr);
    EXPECT_NE(m_main->GetProxyManager(), nullptr);
    EXPECT_NE(m_main->GetThemesManager(), nullptr);
    EXPECT_NE(m_main->GetRoom(), nullptr);
    EXPECT_NE(m_main->GetEventManager(), nullptr);
    EXPECT_NE(m_main->GetCustoManager(), nullptr);
    EXPECT_NE(m_main->GetAudioManager(), nullptr);
    EXPECT_NE(m_main->GetVideoManager(), nullptr);
    EXPECT_NE(m_main->GetAppInterface(), nullptr);
    EXPECT_NE(C_TMirelCache::GetInstance(), nullptr);
    // Made later: the developer tools by SetupMainWindow; the autosave worker with a table.
    EXPECT_EQ(m_main->GetDevTools(), nullptr);

    // The input is reset at creation; then the disk cache, the audio, the themes, the custom
    // resources, the customisation and the diagnostics, in this order.
    // (The disk cache is real: its place in the order is checked by its log lines.)
    const QStringList order{"C_TInput::Init",         "C_TAudioManager::Init",
                            "C_TThemesManager::Init", "C_TCustoResMgr::Reload", "C_TMain::ExtractCusto(false)",
                            "C_TMain::InitAdmin",     "C_TMain::InitBox"};
    EXPECT_TRUE(TraceInOrder(order, kEachOnce));
}

TEST_F(C_TMainInitTest, TextureBudgetIsTheAvailableMemoryOver24)
{
    UseFixedProcFiles();
    m_main = C_TMain::Create();
    EXPECT_EQ(m_main->GetTextureMemoryBudget(), 536870912u);  // 512 MiB until Init
    m_main->Init();
    EXPECT_EQ(m_main->GetTextureMemoryBudget(), 2457600ull * 1024 / 24);
}

TEST_F(C_TMainInitTest, UnreadableMemoryKeepsTheDefaultBudget)
{
    C_TProcInfo::SetRoot(TestSupport::HomeDir() + QStringLiteral("/no-proc"));
    m_main = C_TMain::Create();
    TakeLog();
    m_main->Init();
    EXPECT_EQ(m_main->GetTextureMemoryBudget(), 536870912u);
    EXPECT_TRUE(TestSupport::AnyLineContains(TakeLog(), "WARNING C_TMain::Init() > available memory unknown"));
}

// What a second instance does: it constructs the controller and never calls Init.
TEST_F(C_TMainInitTest, ConstructionPreparesThePathsAndTheClocksOnly)
{
    m_clock->Advance(777);  // the uptime counts from construction, not from the clock's zero
    m_main = C_TMain::Create();
    EXPECT_EQ(C_TMain::Create(), m_main);
    EXPECT_EQ(C_TMain::Get(), m_main);

    ASSERT_NE(C_TPathManager::GetInstance(), nullptr);
    EXPECT_TRUE(QDir(C_TPathManager::GetInstance()->GetUserDataFolder() + "Log").exists());

    const QStringList lines = TakeLog();
    EXPECT_FALSE(TestSupport::AnyLineContains(lines, "New launch"));
    EXPECT_FALSE(TestSupport::AnyLineContains(lines, "C_TMain::Init()"));
    EXPECT_EQ(I_TMessageEmitter::Get(), nullptr);
    EXPECT_EQ(I_TPackageManager::Get(), nullptr);
    EXPECT_EQ(C_TNoluBE::Get(), nullptr);
    EXPECT_EQ(m_main->GetRoom(), nullptr);
    EXPECT_TRUE(TestSupport::Trace().isEmpty());

    EXPECT_EQ(GetUptimeMs(), 0);
    m_clock->Advance(5000);
    EXPECT_EQ(GetUptimeMs(), 5000);
}

// The generator is seeded from the construction time: ((t + m*m + m) ^ ((m + m*m) * 8192)) + m * 8388608
// on 32 bits, t in seconds and m the milliseconds.
TEST_F(C_TMainInitTest, ConstructionSeedsTheRandomGenerator)
{
    const qint64 wall = 1700000123456LL;  // t = 1700000123, m = 456
    const quint32 t = 1700000123u;
    const quint32 m = 456u;
    const quint32 seed = ((t + m * m + m) ^ ((m + m * m) * 8192u)) + m * 8388608u;
    std::srand(seed);
    const int first = std::rand();
    const int second = std::rand();

    m_clock->SetWallMs(wall);
    m_main = C_TMain::Create();
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(std::rand(), second);
}

TEST_F(C_TMainInitTest, SetupMainWindowMakesTheDevToolsAndTheirShortcuts)
{
    CreateAndInit();
    QMainWindow window;
    TakeLog();
    m_main->SetupMainWindow(&window);
    EXPECT_EQ(TakeLog(), QStringList{"LOG2 C_TMain::SetupMainWindow() > new devtool()"});
    ASSERT_NE(m_main->GetDevTools(), nullptr);

    const QList<QShortcut*> shortcuts = window.findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), 2);
    for (QShortcut* shortcut : shortcuts) {
        EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
        TestSupport::TraceClear();
        emit shortcut->activated();
        if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+D"))) {
            EXPECT_EQ(TestSupport::Trace(), QStringList{"C_TDevTools::show_hide"});
        } else if (shortcut->key() == QKeySequence(Qt::Key_F5)) {
            EXPECT_EQ(TestSupport::Trace(), QStringList{"C_TDevTools::shortcutF5"});
        } else {
            ADD_FAILURE() << shortcut->key().toString().toStdString();
        }
    }
}

// A shortcut needs a widget to live on: without a window the tools still exist, with no keys.
TEST_F(C_TMainInitTest, SetupMainWindowWithoutAWindow)
{
    CreateAndInit();
    m_main->SetupMainWindow(nullptr);
    EXPECT_NE(m_main->GetDevTools(), nullptr);
}

TEST_F(C_TMainInitTest, AttachGUISendsTheSettingsAndStartsTheElapsedClock)
{
    CreateAndInit();
    m_clock->Advance(5000);  // time before the attachment is not elapsed time
    EXPECT_FALSE(m_main->IsStarted());
    m_main->AttachGUI(&m_gui, nullptr, true, false, true);
    EXPECT_TRUE(m_main->IsStarted());
    EXPECT_TRUE(m_gui.FirstCallIsSettingsMessage());

    m_clock->Advance(250);
    m_main->Update();
    EXPECT_EQ(m_main->GetLast40msMark(), 250);
}
