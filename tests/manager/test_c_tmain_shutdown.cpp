// ctest: one process per case
// (DeleteComponents shuts the process's log for good: a later case would log nothing.)
// Quit request, Stop, DeleteComponents and the end of the process.
#include "taudioengine.h"
#include "c_tcontrollertest.h"
#include "c_ttestanswers.h"

#include "c_taudiomanager.h"
#include "c_tdesktoprecorder.h"
#include "c_tdevtools.h"
#include "c_tmirelcache.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_ttestanswers.h"
#include "i_tmessageemitter.h"
#include "c_tpackagemanager.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tconffiles.h"
#include "tguimessagecodes.h"
#include "c_ttestseams.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QThread>
#include <QTimer>

namespace {
// A value of the saved "nolu.client.conf"; "<absent>" when it is not there.
QString SavedValue(const QString& key)
{
    // Folder and file name are joined without a separator, so the folder's path has to end with
    // one.
    return TestSupport::StoredValue(
        C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("nolu.client.conf"), key);
}

// The managers DeleteComponents deletes, in its order; the destructor entries of the
// stand-ins (the message emitter and the contact-server connection write none here).
const QStringList kDeletionOrder{
    "C_TAppInterface",
    "C_TDevTools",
    "C_TNetworkState",
    "C_TDropfile",
    "C_TVideoManager",
    "C_TBitmapStreamManager",
    "C_TEventManager",
    "C_TChatManager",
    "C_TTableChatManager",
    "C_TRendererView2DM",
    "C_TInput",
    "C_TItemManager",
    "C_TResourceManager",
    "C_TRoom",
    "C_TProxyManager",
    "C_TThemesManager",
    "C_TSaveAndExport",
    "C_TExternalHttp",
    "C_TPackageManager",
    "C_TProcotolServerManager",
    "C_TClientSynchItem",
    "C_TLoginManager",
    "C_TNoluBE",
    "C_TContactManager",
    "C_TBandwitdthManager",
    "C_TDataHolder",
    "C_TSaveManager",
    "C_TRenderer2DQtSoft",
    "C_TCustoResMgr",
};

// Picks the destructor entries of the given classes out of the trace, in the order they were
// recorded. Duplicates are kept, so comparing the result with kDeletionOrder fails on a wrong
// order, a missing class and a double deletion alike.
QStringList DestructorsOf(const QStringList& classes)
{
    QStringList out;
    for (const QString& entry : TestSupport::Trace()) {
        const int at = entry.indexOf(QLatin1String("::~"));
        if (at < 0) continue;
        const QString owner = entry.left(at);
        // Skipping three characters drops the "::~". For "C_TRoom::~C_TRoom" the mark is at 7 and
        // mid(10) gives "C_TRoom", equal to the owner. An entry with anything after the class name
        // does not match.
        if (classes.contains(owner) && entry.mid(at + 3) == owner) out << owner;
    }
    return out;
}
}

// Adds a real main window to the controller fixture and a helper that brings the controller to its
// running state. Cases about an earlier state call CreateAndInit, and Attach where they need it,
// themselves.
class C_TMainShutdownTest : public C_TControllerTest
{
protected:
    // The window is handed over after the GUI is attached and before Start, so the controller
    // already has it when the start runs.
    void StartRunning()
    {
        CreateAndInit();
        Attach();
        m_main->SetupMainWindow(&m_window);
        Start();
    }

    // A fixture member rather than a local of StartRunning, because the controller keeps being
    // used after that helper returns.
    QMainWindow m_window;
};

TEST_F(C_TMainShutdownTest, ExitOutsideAndInsideATable)
{
    StartRunning();
    // The start makes GUI calls of its own; without this the size check of 1 after Exit would
    // count them too.
    m_gui.m_calls.clear();
    TakeLog();

    m_main->Exit();
    EXPECT_TRUE(TestSupport::AnyLineContains(TakeLog(), "LOG1 C_TMain::Exit()"));
    ASSERT_EQ(m_gui.m_calls.size(), 1);
    EXPECT_EQ(m_gui.m_calls[0].code, TGuiMessage::CORE_QUIT);
    EXPECT_EQ(m_gui.m_calls[0].value, 0);
    EXPECT_TRUE(m_gui.m_calls[0].text.isEmpty());
    // Read back from the saved file, not from the controller's memory, so Exit must already have
    // written the mark by the time it returns.
    EXPECT_EQ(SavedValue("#9#"), "1");
    EXPECT_FALSE(m_main->IsStopRequested());  // the window's quit sets it, not Exit

    // In a table the table is left first: by the window when option 18 is on, else by the script.
    m_main->SetTableRunning(true);
    m_main->SetConfString(MakeConfKey(18), "1");
    m_gui.m_calls.clear();
    m_main->Exit();
    ASSERT_EQ(m_gui.m_calls.size(), 1);
    EXPECT_EQ(m_gui.m_calls[0].code, TGuiMessage::CORE_QUIT_TABLE);
    // The trace is not cleared in this case, so counts add up: 0 here shows that neither Exit so
    // far went to the script, and the 1 further down belongs to the third Exit alone.
    EXPECT_EQ(Count("C_TLUABridge::TryToQuit(1)"), 0);

    // Removing the option, rather than setting it to "0", checks that an absent option 18 counts
    // as off.
    m_main->RemoveConfOption(18);
    m_gui.m_calls.clear();
    m_main->Exit();
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
    EXPECT_EQ(Count("C_TLUABridge::TryToQuit(1)"), 1);
    EXPECT_FALSE(m_main->IsStopRequested());
}

// Each transition takes one step: stop request, Stop, DeleteComponents, end of the loop.
TEST_F(C_TMainShutdownTest, TwoStopRequestsEndTheLoopWithZero)
{
    StartRunning();
    int steps = 0;
    QTimer tick;
    // Tick 1 requests the stop and its Update runs Stop; tick 2 requests again and its Update
    // deletes the components; tick 3 makes no request and its Update ends the loop. The second
    // request must neither repeat Stop nor skip a step, which the log counts below confirm.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++steps;
        if (steps == 1 || steps == 2) m_main->RequestStop();
        if (steps > 20) QCoreApplication::exit(99);  // never ended: fail instead of hanging
        m_clock->Advance(30);
        m_main->Update();
        if (steps == 1) {
            EXPECT_TRUE(m_main->IsStopped());
        }
        if (steps == 2) {
            EXPECT_TRUE(m_main->AreComponentsDeleted());
        }
    });
    // A zero interval fires on each pass of the event loop. Real time plays no part, since the
    // controller's time comes from the fake clock advanced in the tick.
    tick.start(0);
    const int result = QCoreApplication::exec();
    tick.stop();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(steps, 3);

    const QStringList lines = LogFileLines();
    EXPECT_EQ(lines.count("LOG1 C_TMain::Stop() Called"), 1);
    EXPECT_EQ(lines.count("LOG1 C_TMain::DeleteComponents() Called"), 1);
    EXPECT_EQ(lines.count("SIGNIFICANT C_TMain::Shut() > Shut"), 1);
    EXPECT_EQ(lines.count("LOG1 " + QString(59, '-') + "<<"), 1);
    // indexOf gives -1 for a line that is not there, which would pass as "earlier"; the counts of
    // 1 above rule that out.
    EXPECT_LT(lines.indexOf("LOG1 C_TMain::Stop() Called"), lines.indexOf("LOG1 C_TMain::DeleteComponents() Called"));
    EXPECT_EQ(SavedValue("#9#"), "1");
    EXPECT_EQ(Count("C_TAppInterface::~C_TAppInterface"), 1);
    EXPECT_EQ(C_TLogFile::GetInstance(), nullptr);  // shut for good
}

TEST_F(C_TMainShutdownTest, DeletionOrderAndTheManagersThatLive)
{
    StartRunning();
    m_main->RequestStop();
    Step(30);
    Step(30);
    // Two steps after one request are enough: the first stops, the second deletes. The checks
    // below make no sense before that, hence ASSERT.
    ASSERT_TRUE(m_main->AreComponentsDeleted());

    EXPECT_EQ(DestructorsOf(kDeletionOrder), kDeletionOrder);
    // The plug-in interface's callbacks go before it; the video devices stop before the manager;
    // the widget's painter goes before the widget.
    EXPECT_LT(TestSupport::TraceIndex("C_TAppInterface::ClearCallbacks"),
              TestSupport::TraceIndex("C_TAppInterface::~C_TAppInterface"));
    // lastIndexOf, because StopAll may be recorded more than once and even its last call has to
    // come before the destructor.
    EXPECT_LT(TestSupport::Trace().lastIndexOf("C_TVideoManager::StopAll"),
              TestSupport::TraceIndex("C_TVideoManager::~C_TVideoManager"));
    EXPECT_LT(TestSupport::TraceIndex("C_TRenderer2DQtSoft::DeletePainter"),
              TestSupport::TraceIndex("C_TRenderer2DQtSoft::~C_TRenderer2DQtSoft"));
    EXPECT_EQ(I_TMessageEmitter::Get(), nullptr);
    EXPECT_EQ(I_TPackageManager::Get(), nullptr);
    EXPECT_EQ(I_TServersManager::Get(), nullptr);
    EXPECT_EQ(C_TNoluBE::Get(), nullptr);
    EXPECT_EQ(m_main->GetRoom(), nullptr);
    EXPECT_EQ(m_main->GetDevTools(), nullptr);

    // Kept until the process ends.
    for (const char* owner : {"C_TNetworkManager", "C_TAudioManager", "C_TBandwidthStatusManager", "C_TMirelCache"})
        EXPECT_EQ(Count(QString("%1::~%1").arg(owner)), 0) << owner;
    // The counts above show that no destructor ran; these show that the controller also still
    // hands out its pointers, unlike GetRoom and GetDevTools, which are null by now.
    EXPECT_NE(m_main->GetNetworkManager(), nullptr);
    EXPECT_NE(m_main->GetAudioManager(), nullptr);
    EXPECT_NE(C_TMirelCache::GetInstance(), nullptr);

    // The next step only ends the loop; a second deletion finds nothing to delete twice.
    const QStringList trace = TestSupport::Trace();
    m_main->Update();
    m_main->DeleteComponents();
    EXPECT_EQ(TestSupport::Trace(), trace);
    EXPECT_EQ(Calls("ShutGUI"), 2);
}

TEST_F(C_TMainShutdownTest, DeleteComponentsBeforeTheControllerStarted)
{
    CreateAndInit();
    m_main->RequestStop();
    m_main->Update();
    ASSERT_TRUE(m_main->IsStopped());
    TakeLog();
    // Log and trace are emptied between the two updates, so what follows describes the deleting
    // step alone and not the stop before it.
    TestSupport::TraceClear();
    m_main->Update();
    EXPECT_TRUE(m_main->AreComponentsDeleted());
    EXPECT_EQ(TakeLog(), QStringList{"LOG1 C_TMain::DeleteComponents() Called"});
    EXPECT_TRUE(DestructorsOf(kDeletionOrder).isEmpty());
    // Without a start the log survives the deletion, in contrast to
    // TwoStopRequestsEndTheLoopWithZero, where it is gone at the end.
    EXPECT_NE(C_TLogFile::GetInstance(), nullptr);
    EXPECT_EQ(m_main->GetConfString("#9#"), "0");  // not marked as closed properly

    // The next step ends the loop.
    QTimer::singleShot(0, [this] { m_main->Update(); });
    // A guard against hanging: if the update does not end the loop, it ends after a second with 99
    // and the comparison with 0 fails.
    QTimer::singleShot(1000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// main closes the hand-over server in the hook; without a restart nothing is started.
TEST_F(C_TMainShutdownTest, HookRunsOnceTheLogIsShutAndNothingStartsWithoutRestart)
{
    C_TDesktopRecorder desktop;
    QStringList events;
    C_TMain::SetBeforeRestartHook([&] {
        events << "hook";
        EXPECT_EQ(C_TLogFile::GetInstance(), nullptr);
    });
    StartRunning();
    m_main->RequestStop();
    Step(30);
    // The first step only stops the controller; the hook belongs to the second, the deletion.
    EXPECT_TRUE(events.isEmpty());
    Step(30);
    m_main->Update();
    // The hook is static and its lambda refers to locals of this case, so it is taken out before
    // they go out of scope. The extra Update before it shows that the hook does not run twice.
    C_TMain::SetBeforeRestartHook(nullptr);
    EXPECT_EQ(events, QStringList{"hook"});
    EXPECT_TRUE(desktop.m_started.isEmpty());
}

TEST_F(C_TMainShutdownTest, RestartAfterExit)
{
    C_TDesktopRecorder desktop;
    QStringList events;
    // Records how many programs had been started when the hook ran. "hook 0" therefore proves that
    // the hook comes before the restart, not merely that both happened.
    C_TMain::SetBeforeRestartHook([&] { events << QString("hook %1").arg(desktop.m_started.size()); });
    StartRunning();
    m_main->SetRestartAfterExit(true);
    m_main->RequestStop();
    Step(30);
    EXPECT_TRUE(desktop.m_started.isEmpty());
    Step(30);
    C_TMain::SetBeforeRestartHook(nullptr);
    EXPECT_EQ(events, QStringList{"hook 0"});
    ASSERT_EQ(desktop.m_started.size(), 1);
    EXPECT_EQ(desktop.m_started[0].first, QCoreApplication::applicationFilePath());
    EXPECT_EQ(desktop.m_started[0].second, QStringList{"/restart"});
    m_main->Update();
    EXPECT_EQ(desktop.m_started.size(), 1);
}

// "STOP" carries the uptime as hours, minutes and seconds of two digits at least, and only
// goes out with full access outside maintenance.
TEST_F(C_TMainShutdownTest, StopReportsTheUptime)
{
    CreateAndInit();
    Attach();
    // 3725 s is 1 * 3600 + 2 * 60 + 5, hence "01h02m05s"; 360000 s is 100 hours, so the hours grow
    // to three digits instead of wrapping into days. The uptimes must rise from row to row,
    // because the clock is moved forward by the difference.
    const struct
    {
        qint64 uptimeS;
        bool access;
        bool maintenance;
        const char* sent;  // null: nothing sent
    } cases[] = {
        {3725, true, false, "01h02m05s"}, {3726, true, true, nullptr},         {3727, false, false, nullptr},
        {7199, true, false, "01h59m59s"}, {360000, true, false, "100h00m00s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uptimeS);
        m_clock->Advance(c.uptimeS * 1000 - GetUptimeMs());
        ASSERT_EQ(GetUptimeMs(), c.uptimeS * 1000);
        TestSupport::Seams().SetFullAccess(c.access);
        // Switched only on a change, so a row that keeps the mode does not trigger the switch's
        // own effects again.
        if (m_main->IsInMaintenance() != c.maintenance) m_main->SetMaintenanceMode(c.maintenance);
        // Stop is called once per row on the same controller and the trace keeps growing, so each
        // row compares with the count just before its own call.
        const int before = TestSupport::Trace().filter("C_TNoluBE::LogInfo(STOP,").size();
        m_main->Stop();
        const QStringList sent = TestSupport::Trace().filter("C_TNoluBE::LogInfo(STOP,");
        if (c.sent) {
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.last(), QString("C_TNoluBE::LogInfo(STOP,%1,0)").arg(c.sent));
        } else {
            EXPECT_EQ(sent.size(), before);
        }
    }
}

TEST_F(C_TMainShutdownTest, StopSequence)
{
    StartRunning();
    C_TAudioManager* audio = m_main->GetAudioManager();
    TestSupport::SetAudioEngine(true);
    QStringList emitted;
    QObject::connect(audio, &C_TAudioManager::S_MuteMicro,
                     [&](bool mute) { emitted << QString("micro %1").arg(mute); });
    QObject::connect(audio, &C_TAudioManager::S_MuteSpeaker,
                     [&](bool mute) { emitted << QString("speaker %1").arg(mute); });
    QObject::connect(audio, &C_TAudioManager::S_ShutDown, [&] {
        emitted << "shutdown";
        // Checked while the signal is being delivered: listeners still find the engine, which is
        // gone once the step is over.
        EXPECT_TRUE(audio->HasEngine());
    });
    C_TDevTools* tools = m_main->GetDevTools();
    // Started here so that finding the timer inactive after the stop proves that Stop ended it.
    tools->m_refreshTimer.start(1000);
    m_main->SetRendererReady(true);
    TestSupport::TraceClear();

    m_main->RequestStop();
    Step(30);
    EXPECT_TRUE(m_main->IsStopped());
    EXPECT_FALSE(m_main->AreComponentsDeleted());
    EXPECT_EQ(emitted, (QStringList{"micro 1", "speaker 1", "shutdown"}));
    EXPECT_FALSE(audio->HasEngine());
    EXPECT_TRUE(tools->m_closing);
    EXPECT_FALSE(tools->m_refreshTimer.isActive());
    EXPECT_FALSE(m_main->IsRendererReady());

    const QStringList order{"C_TNoluBE::Stop",
                            "C_TAudioManager::ShutDown",
                            "C_TProcotolServerManager::DestroySession",
                            "C_TProcotolServerManager::DisconnectAll",
                            "C_TPackageManager::StopPackage",
                            "C_TNetworkManager::Stop"};
    EXPECT_TRUE(TraceInOrder(order, kEachOnce));
    // The package manager can still be asked because this step stops without deleting; after the
    // next step Get() would return null.
    EXPECT_EQ(I_TPackageManager::Get()->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(I_TPackageManager::Get()->IsPackageRunning());
    // The render operations do nothing once stopped.
    m_main->ForceNewRender();
    EXPECT_EQ(Calls("RefreshCenterPanel"), 0);
}

TEST_F(C_TMainShutdownTest, DisconnectAllForwardsToTheRoomServers)
{
    CreateAndInit();
    TestSupport::TraceClear();
    EXPECT_TRUE(m_main->DisconnectAll());
    // Compares the whole trace, so any further recorded call would fail the case as well.
    EXPECT_EQ(TestSupport::Trace(), QStringList{"C_TProcotolServerManager::DisconnectAll"});
}

TEST_F(C_TMainShutdownTest, SmallOperations)
{
    CreateAndInit();
    QWidget splash;
    // Shown first, so that its being hidden later can be put down to ShowMainWindow.
    splash.show();
    Attach(true, true, true, &splash);
    m_gui.m_calls.clear();
    TakeLog();

    m_main->ShowMainWindow();
    ASSERT_EQ(m_gui.m_calls.size(), 1);
    EXPECT_EQ(m_gui.m_calls[0].operation, "AskShowFocusUI");
    EXPECT_EQ(m_gui.m_calls[0].value, 1);  // maximised, as the start asked
    EXPECT_FALSE(splash.isVisible());

    EXPECT_EQ(m_main->GetSessionStatus(), 2);  // no channel
    m_main->LogHighMemoryMode();
    EXPECT_EQ(TakeLog(), QStringList{"SIGNIFICANT Entering High Memory mode (too much loaded textures)"});
    EXPECT_TRUE(m_main->GetPackageVersionText().isEmpty());
    EXPECT_TRUE(m_main->GetLibrariesVersionText().isEmpty());
}

TEST(C_TMainExitApplication, EndsAtOnceWithTheCode)
{
    // The statement runs in a child process, so ending it leaves the test program alive. The
    // controller is created inside the statement for the same reason, and the check wants a normal
    // exit with 7, not an end by a signal.
    EXPECT_EXIT(
        {
            C_TMain* main = C_TMain::Create();
            main->ExitApplication(7);
        },
        ::testing::ExitedWithCode(7), "");
}
