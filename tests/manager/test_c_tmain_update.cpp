// ctest: one process per case
// (Shuffled in one process, a case's heap is corrupted after an earlier case's save workers: not traced yet.)
// The update step: start, online and offline branches, countdowns, the main mutex, repaint
// and the daily report, driven by the fake clock.
#include "taudioengine.h"
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_tresourcemanager.h"
#include "c_ttestanswers.h"

#include "c_taudiomanager.h"
#include "c_tautosave.h"
#include "c_tbandwitdthmanager.h"
#include "c_teventmanager.h"
#include "c_tinput.h"
#include "c_tloginmanager.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tsaveandexport.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_tserversmanagerprobe.h"
#include "c_ttestanswers.h"
#include "c_tvideomanager.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tguimessagecodes.h"
#include "tconcretemanagers.h"
#include "c_troom.h"
#include "c_troomprobe.h"
#include "s_tsessiondescription.h"
#include "tapihostpool.h"
#include "c_ttestseams.h"

#include <QImage>
#include <QWidget>
#include <lua.hpp>

class C_TMainUpdateTest : public C_TControllerTest
{
protected:
    void StartOnline(bool showMainWindow = true, QWidget* splash = nullptr)
    {
        CreateAndInit();
        // The steps' back-end requests have no back end to reach: the case keeps the access
        // that the network check would otherwise take away after the first of them.
        TestSupport::Seams().SetFullAccess(true);
        Attach(showMainWindow, false, true, splash);
        const qint64 before = m_clock->WallMs();
        Start();
        m_loadPauseMs = m_clock->WallMs() - before;
    }
    // What the extraction's pauses moved the test clock while "Main" loaded in Start.
    qint64 m_loadPauseMs = 0;

    static int BandwidthUpdates() { return C_TBandwitdthManager::GetInstance()->GetUpdateCount(); }
    // Each package frame update runs the item manager's pending pass once.
    static int FrameUpdates() { return TestSupport::Trace().filter("C_TItemManager::ProcessPendingItems(").size(); }
    // The running script's TFrameUpdate calls, counted by a TFrameUpdate defined in its state.
    static lua_State* CountScriptFrames()
    {
        C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
        C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
        lua_State* L = bridge ? bridge->GetLuaState() : nullptr;
        if (L && luaL_dostring(L, "scriptFrames = 0 function TFrameUpdate() scriptFrames = scriptFrames + 1 return true end") != 0)
            lua_pop(L, 1);
        return L;
    }
    static lua_Integer ScriptFrames(lua_State* L)
    {
        lua_getglobal(L, "scriptFrames");
        const lua_Integer frames = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return frames;
    }
    // The witness of the view's update: a fading object of the last scene, its level at 1
    // and falling by one per second. The milliseconds of the updates it saw since.
    static C_TSceneObject* ViewWitness()
    {
        C_TScene* scene = C_TRendererView2DM::GetInstance()->GetScene(C_TRendererView2DM::kSceneCount - 1);
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        scene->SetVisible(true);
        scene->SetActive(true);
        auto* witness = new C_TSceneObject(scene, nullptr);  // held by the scene
        witness->SetFading(1, -1, false);
        return witness;
    }
    static double ViewMs(const C_TSceneObject* witness) { return witness ? (1 - witness->GetFadeLevel()) * 1000 : -1; }
    C_TNetworkManager* Network() const { return m_main->GetNetworkManager(); }
    static QStringList ScriptLines() { return TakeLog().filter(QStringLiteral("Script ")); }
    static QStringList MutexLines()
    {
        return TakeLog().filter(QRegularExpression(QStringLiteral("^[A-Z]+ MAIN MUTEX LOCKED !!$")));
    }

    // The start asks the back end (versions, upgrade); a case that watches the network check
    // gives it a back end that answers, since every failed request re-checks the network.
    void ServeTheStart()
    {
        ASSERT_TRUE(m_peer.StartAsApiHost()) << m_peer.ErrorText().toStdString();
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
    }
    C_TBackendPeer m_peer;
};

// The window comes in the third step in which "Main" runs (Start's own step is the first),
// and the splash goes with it; without the network at once, in the first step.
TEST_F(C_TMainUpdateTest, ShowingTheWindow)
{
    CreateAndInit();
    ServeTheStart();
    QWidget splash;
    splash.show();
    Attach(true, false, true, &splash);
    Start();
    for (int step = 1; step < 3; ++step) {
        EXPECT_EQ(Calls("AskShowFocusUI"), 0) << step;
        EXPECT_TRUE(splash.isVisible());
        Step(30);
    }
    ASSERT_EQ(Calls("AskShowFocusUI"), 1);
    EXPECT_EQ(m_gui.m_calls.last().operation, "AskShowFocusUI");
    EXPECT_EQ(m_gui.m_calls.last().value, 0);  // not maximised
    EXPECT_FALSE(splash.isVisible());
    StepFor(3000, 30);
    EXPECT_EQ(Calls("AskShowFocusUI") + Calls("AskHideUI"), 1);
}

TEST_F(C_TMainUpdateTest, ShowingTheWindowWithHide)
{
    CreateAndInit();
    ServeTheStart();
    QWidget splash;
    splash.show();
    Attach(false, false, true, &splash);
    Start();
    Step(30);
    EXPECT_EQ(Calls("AskHideUI"), 0);
    Step(30);
    EXPECT_EQ(Calls("AskHideUI"), 1);
    EXPECT_EQ(Calls("AskShowFocusUI"), 0);
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(C_TMainUpdateTest, ShowingTheWindowWithoutNetwork)
{
    CreateAndInit();
    TestSupport::Seams().SetFullAccess(false);
    Attach(true, true, true);
    Start();  // its own step is the first
    ASSERT_EQ(Calls("AskShowFocusUI"), 1);
    for (const auto& call : m_gui.m_calls) {
        if (call.operation == "AskShowFocusUI") {
            EXPECT_EQ(call.value, 1);  // maximised as asked
        }
    }
    StepFor(3000, 30);
    EXPECT_EQ(Calls("AskShowFocusUI") + Calls("AskHideUI"), 1);
}

// After 100 s three times, then 200 s three times, then 300 s ...; only while the account
// awaits confirmation.
TEST_F(C_TMainUpdateTest, AccountReReadSchedule)
{
    for (int daysLeft : {3, 0}) {
        SCOPED_TRACE(daysLeft);
        if (!m_main) StartOnline();
        C_TNoluBE::Get()->SetDaysLeftToConfirm(daysLeft);
        const QString entry = QStringLiteral("C_TNoluBE::ReadAccount");
        QList<qint64> at;
        qint64 elapsed = 0;
        int reads = 0;
        // The trace is read and emptied in every step: each step adds entries of its own, and
        // counting the whole trace each time would grow with the square of the steps.
        TestSupport::TraceClear();
        StepFor(1310000, 30, [&] {
            elapsed += 30;
            reads += Count(entry);
            TestSupport::TraceClear();
            if (reads > at.size()) at << elapsed;
            return false;
        });
        if (daysLeft == 0) {
            EXPECT_TRUE(at.isEmpty());
            continue;
        }
        const QList<qint64> thresholdsS{100, 200, 300, 400, 600, 800, 1000, 1300};
        ASSERT_EQ(at.size(), thresholdsS.size());
        for (int i = 0; i < at.size(); ++i) {
            // In the step that passes the threshold; each reset may lose at most one step.
            EXPECT_GT(at[i], thresholdsS[i] * 1000) << i;
            EXPECT_LE(at[i], thresholdsS[i] * 1000 + 30 * (i + 1)) << i;
        }
        // Unchanged days-left: no account message.
        EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_LOGIN_RESULT).isEmpty());
    }
}

// The countdown must go below zero: exactly 100 s is not yet past 100 s.
TEST_F(C_TMainUpdateTest, AccountReReadComesOnlyPastTheCountdown)
{
    StartOnline();
    C_TNoluBE::Get()->SetDaysLeftToConfirm(3);
    StepFor(100000, 1000);
    EXPECT_EQ(Count("C_TNoluBE::ReadAccount"), 0);
    Step(1000);
    EXPECT_EQ(Count("C_TNoluBE::ReadAccount"), 1);
}

TEST_F(C_TMainUpdateTest, UpgradeChecksEvery900SecondsOutsideATable)
{
    StartOnline();
    TestSupport::TraceClear();  // the start's own return to "Main" refreshes the customisation
    StepFor(1850000, 1000);
    EXPECT_EQ(Count("C_TMain::TestUpgradeApplication"), 2);
    EXPECT_EQ(Count("C_TMain::UpdateCustoPackage"), 2);
    EXPECT_EQ(Count("C_TNoluBE::ReadAccount"), 0);  // nobody logged in

    TestSupport::Seams().SetLoggedIn(true);
    StepFor(900000, 1000);
    EXPECT_EQ(Count("C_TMain::TestUpgradeApplication"), 3);
    EXPECT_EQ(Count("C_TNoluBE::ReadAccount"), 1);

    m_main->SetInTable(true);
    StepFor(1900000, 1000);
    EXPECT_EQ(Count("C_TMain::TestUpgradeApplication"), 3);
    EXPECT_EQ(Count("C_TMain::UpdateCustoPackage"), 3);
}

TEST_F(C_TMainUpdateTest, LoggedInJoinsTheContactRoomAndProcessesPendingJoins)
{
    StartOnline();
    Step(30);
    EXPECT_EQ(Count("C_TMain::ProcessPendingJoins"), 0);
    TestSupport::Seams().SetLoggedIn(true);
    Step(30);
    EXPECT_EQ(Count("C_TMain::ProcessPendingJoins"), 1);
    EXPECT_EQ(Count("C_TMain::JoinMyContactServer(false)"), 0);  // no contact room yet
    m_main->SetOwnContactRoomId("room");
    Step(30);
    EXPECT_EQ(Count("C_TMain::JoinMyContactServer(false)"), 1);
    m_main->SetContactServerJoined(true);
    Step(30);
    EXPECT_EQ(Count("C_TMain::JoinMyContactServer(false)"), 1);
    EXPECT_EQ(Count("C_TMain::ProcessPendingJoins"), 3);
}

// A send step comes in the first step and then in every step more than 40 ms after the last.
TEST_F(C_TMainUpdateTest, SendStepsAndStepDuration)
{
    StartOnline();
    const qint64 start = 100 + m_loadPauseMs;
    ASSERT_EQ(m_main->GetLast40msMark(), start);
    const struct
    {
        qint64 advance;
        qint64 mark;
    } steps[] = {{30, 100}, {30, 160}, {41, 201}, {40, 201}, {1, 242}};
    C_TSceneObject* witness = ViewWitness();
    for (const auto& s : steps) {
        witness->SetFading(1, -1, false);
        Step(s.advance);
        EXPECT_EQ(m_main->GetLast40msMark(), s.mark - 100 + start) << s.advance;
        EXPECT_NEAR(ViewMs(witness), double(s.advance), 1e-6) << "the view updates by the step";
    }
}

TEST_F(C_TMainUpdateTest, PendingTableEnd)
{
    StartOnline();

    // A reason without a pending end is dropped, and the step goes on. (Loading "Main" at the
    // start set end pending.)
    m_main->SetEndPending(false);
    m_main->SetPendingEndReason(3);
    int bandwidth = BandwidthUpdates();
    Step(30);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_EQ(BandwidthUpdates(), bandwidth + 1);

    // A lost connection ends the table 2000 ms after it, on the 40-ms marks.
    m_main->SetEndPending(true);
    const qint64 lost = m_main->GetLast40msMark();
    m_main->SetDisconnectionTime(lost);
    qint64 previousMark = m_main->GetLast40msMark();
    ASSERT_FALSE(StepFor(5000, 30, [&] {
        if (m_main->GetPendingEndReason() != 0) return true;
        previousMark = m_main->GetLast40msMark();
        return false;
    }));
    EXPECT_EQ(m_main->GetPendingEndReason(), 4);
    EXPECT_EQ(m_main->GetDisconnectionTime(), 0);
    EXPECT_GT(m_main->GetLast40msMark() - lost, 2000);
    EXPECT_LE(previousMark - lost, 2000);
    EXPECT_EQ(Count("C_TMain::EndTable(true)"), 0);

    bandwidth = BandwidthUpdates();
    Step(30);
    EXPECT_EQ(Count("C_TMain::EndTable(true)"), 1);
    EXPECT_EQ(BandwidthUpdates(), bandwidth);  // the step ended there

    // After a first end, the second is not asked.
    m_main->SetTableEnded(true);
    m_main->SetPendingEndReason(4);
    m_main->SetEndPending(true);
    Step(30);
    EXPECT_EQ(Count("C_TMain::EndTable(false)"), 1);
}

TEST_F(C_TMainUpdateTest, LostConnectionIsProcessedUnderTheMutex)
{
    StartOnline();
    ASSERT_NE(ConcreteServersManager(), nullptr);
    C_TServersManagerProbe::MarkConnectionLost(*ConcreteServersManager());
    Step(30);
    EXPECT_EQ(Count("C_TProcotolServerManager::OnSessionLost"), 1);
    Step(30);
    EXPECT_EQ(Count("C_TProcotolServerManager::OnSessionLost"), 1);
}

TEST_F(C_TMainUpdateTest, HeldMainMutex)
{
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        if (!m_main) {
            StartOnline();
            // The offline step's hourly re-check then wakes no thread.
            Network()->Stop();
        }
        TestSupport::Seams().SetFullAccess(online);
        m_main->SetRendererReady(true);
        Step(30);
        TakeLog();

        ASSERT_TRUE(m_main->TryLockMainMutex());
        EXPECT_FALSE(m_main->TryLockMainMutex());
        // A network check that was under way when the thread was stopped may still log: only
        // the mutex lines are the case's.
        EXPECT_EQ(MutexLines(), QStringList{"WARNING MAIN MUTEX LOCKED !!"});

        const int bandwidth = BandwidthUpdates();
        const int frames = FrameUpdates();
        C_TSceneObject* witness = ViewWitness();
        const int refreshes = Calls("RefreshCenterPanel");
        const int alive = TestSupport::Trace().filter("LogInfo(ALIVE,").size();
        m_main->QueueGUICommand(QByteArray("\x5b\x00", 2));  // command 91 does nothing
        Step(86400001);                                      // a repaint and the daily report are due
        EXPECT_EQ(m_main->GetQueuedGUICommandCount(), 0);
        // Besides the mutex line, the offline step's hourly re-check and, online, the step's due
        // upgrade checks log before the mutex is tried.
        EXPECT_EQ(MutexLines(), QStringList{"ERROR MAIN MUTEX LOCKED !!"});
        EXPECT_EQ(BandwidthUpdates(), bandwidth);
        EXPECT_EQ(FrameUpdates(), frames);
        EXPECT_EQ(ViewMs(witness), 0) << "no view update";
        EXPECT_EQ(Calls("RefreshCenterPanel"), refreshes);
        EXPECT_EQ(TestSupport::Trace().filter("LogInfo(ALIVE,").size(), alive);

        m_main->UnlockMainMutex();
        Step(30);
        EXPECT_EQ(FrameUpdates(), frames + 1);
        EXPECT_NEAR(ViewMs(witness), 30, 1e-6) << "one view update";
        EXPECT_EQ(BandwidthUpdates(), bandwidth + (online ? 1 : 0));
        EXPECT_EQ(Calls("RefreshCenterPanel"), refreshes + 1);
        EXPECT_EQ(TestSupport::Trace().filter("LogInfo(ALIVE,").size(), alive + 1);
        EXPECT_TRUE(m_main->TryLockMainMutex());  // released at the end of the step
        m_main->UnlockMainMutex();
    }
}

TEST_F(C_TMainUpdateTest, OnlineMeansFullAccessOrUnpluggedAndNoMaintenance)
{
    StartOnline();
    const struct
    {
        bool access, unplugged, maintenance, online;
    } cases[] = {
        {true, false, false, true}, {false, false, false, false}, {false, true, false, true},
        {true, false, true, false}, {false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.access << c.unplugged << c.maintenance);
        TestSupport::Seams().SetFullAccess(c.access);
        m_main->SetUnpluggedMode(c.unplugged);
        // The retry countdown drawn here is at least 0; a 0 could end maintenance in the step.
        if (c.maintenance != m_main->IsInMaintenance()) m_main->SetMaintenanceMode(c.maintenance);
        EXPECT_EQ(m_main->IsOnline(), c.online);
        const int bandwidth = BandwidthUpdates();
        Step(30);
        EXPECT_EQ(BandwidthUpdates(), bandwidth + (c.online ? 1 : 0));
    }
}

TEST_F(C_TMainUpdateTest, UnpluggedModePostsEvent67)
{
    StartOnline();
    TestSupport::TraceClear();  // the start's sign-in leaves unplugged mode too
    TakeLog();
    m_main->SetUnpluggedMode(true);
    m_main->SetUnpluggedMode(false);
    // The network thread logs its checks meanwhile: only the mode lines are the case's.
    EXPECT_EQ(TakeLog().filter(QStringLiteral("PLUGGED MODE")),
              (QStringList{"SIGNIFICANT UNPLUGGED MODE", "SIGNIFICANT PLUGGED MODE"}));
    EXPECT_EQ(Count("C_TEventManager::PostEvent(67,1)"), 1);
    EXPECT_EQ(Count("C_TEventManager::PostEvent(67,0)"), 1);
}

TEST_F(C_TMainUpdateTest, OfflineRechecksOncePerHour)
{
    CreateAndInit();
    // The pool's one host is a closed loopback port, so no check looks up a name. The
    // re-checks are counted as asked for: the network thread's own checks also report every
    // flag "0" to the window now and then, when one overlaps a re-check.
    ASSERT_TRUE(SetApiHosts({QStringLiteral("127.0.0.1:1")}));
    TestSupport::Seams().SetFullAccess(false);
    Attach();
    Start();
    const int before = Count(QStringLiteral("C_TNetworkManager::ReCheckNow"));
    const auto rechecks = [&] { return Count(QStringLiteral("C_TNetworkManager::ReCheckNow")) - before; };
    StepFor((2 * 60 + 1) * 60 * 1000, 1000);
    EXPECT_EQ(rechecks(), 2);
    // Each one told the window at once: message 48 with every flag "0".
    int cleared = 0;
    for (const auto& message : m_gui.Messages(TGuiMessage::CORE_NETWORK_STATE))
        if (message.text == QLatin1String("0#|:|~0#|:|~0#|:|~0#|:|~0")) ++cleared;
    EXPECT_GE(cleared, 2);

    // Back online, the offline time starts again from zero (the first online step only runs
    // the online start). Its requests reach a back end: a failed one would re-check.
    ServeTheStart();
    TestSupport::Seams().SetFullAccess(true);
    Step(1000);
    Step(1000);
    TestSupport::Seams().SetFullAccess(false);
    ASSERT_TRUE(SetApiHosts({QStringLiteral("127.0.0.1:1")}));
    StepFor(3590 * 1000, 1000);
    EXPECT_EQ(rechecks(), 2);
    StepFor(20 * 1000, 1000);
    EXPECT_EQ(rechecks(), 3);
}

TEST_F(C_TMainUpdateTest, OfflineInATableStopsTheVideoOnce)
{
    StartOnline();
    m_main->SetInTable(true);
    TestSupport::Seams().SetFullAccess(false);
    StepFor(3000, 30);
    EXPECT_EQ(Count("C_TVideoManager::StopAll"), 1);
    TestSupport::Seams().SetFullAccess(true);
    Step(30);
    TestSupport::Seams().SetFullAccess(false);
    Step(30);
    EXPECT_EQ(Count("C_TVideoManager::StopAll"), 2);
}

TEST_F(C_TMainUpdateTest, MaintenanceRetry)
{
    for (bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "nobody logged in");
        if (!m_main) StartOnline();
        ASSERT_TRUE(m_main->IsOnlineStarted());
        TestSupport::Seams().SetLoggedIn(loggedIn);
        m_main->SetMaintenanceMode(true);
        const int before = Count("C_TNoluBE::ReLogin");
        const int messages = m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).size();
        ASSERT_FALSE(StepFor(901000, 1000, [&] { return Count("C_TNoluBE::ReLogin") > before; }));
        if (!loggedIn) {
            // The re-login, then maintenance is left in the same step.
            EXPECT_FALSE(m_main->IsInMaintenance());
            ASSERT_EQ(m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).size(), messages + 1);
            EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).last().value, 0);
            EXPECT_EQ(m_main->GetUpgradeCheckCountdown() % 10, 0);
            EXPECT_GE(m_main->GetUpgradeCheckCountdown(), 0);
            EXPECT_LE(m_main->GetUpgradeCheckCountdown(), 8990);
            StepFor(10000, 1000);
            EXPECT_EQ(Count("C_TNoluBE::ReLogin"), before + 1);
        } else {
            // Signed in again: the next retry in 15 minutes.
            EXPECT_TRUE(m_main->IsInMaintenance());
            EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).size(), messages);
            EXPECT_EQ(m_main->GetMaintenanceCountdown(), 900000);
            EXPECT_TRUE(StepFor(899000, 1000, [&] { return Count("C_TNoluBE::ReLogin") > before + 1; }));
            StepFor(2000, 1000);
            EXPECT_EQ(Count("C_TNoluBE::ReLogin"), before + 2);
        }
    }
}

TEST_F(C_TMainUpdateTest, SessionStartsOnceWhenTheItemsAreAcquired)
{
    StartOnline();
    auto* autoSave = new C_TAutoSave();
    m_main->SetAutoSave(autoSave);
    TestSupport::Seams().SetSessionText(QStringLiteral("S-1"));
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isVisible());

    // Without a running table nothing starts, even with the items acquired: a start that
    // finds no referencer waits for no item.
    C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(package->Start());
    StepFor(300, 30);
    EXPECT_EQ(Count("C_TLUABridge::Start"), 0);

    const int resumed = Count("C_TEventManager::PostEvent(88,0)");
    m_main->SetTableRunning(true);
    Step(30);
    for (const char* entry :
         {"C_TLUABridge::Start", "C_TRoom::Start", "C_TMain::DeletePackageFiles", "C_TAutoSave::Start"})
        EXPECT_EQ(Count(entry), 1) << entry;
    EXPECT_LT(TestSupport::TraceIndex("C_TLUABridge::Start"), TestSupport::TraceIndex("C_TRoom::Start"));
    EXPECT_LT(TestSupport::TraceIndex("C_TRoom::Start"), TestSupport::TraceIndex("C_TMain::DeletePackageFiles"));
    EXPECT_EQ(Count("C_TEventManager::PostEvent(88,0)"), resumed + 1);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(autoSave->m_running);
    ASSERT_EQ(m_gui.Messages(TGuiMessage::CORE_ROOM_ENTERED).size(), 1);
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_ROOM_ENTERED)[0].value, 0);
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_ROOM_ENTERED)[0].text, "S-1");

    StepFor(300, 30);
    for (const char* entry : {"C_TLUABridge::Start", "C_TRoom::Start", "C_TMain::DeletePackageFiles"})
        EXPECT_EQ(Count(entry), 1) << entry;
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_ROOM_ENTERED).size(), 1);
    EXPECT_EQ(Count("C_TEventManager::PostEvent(88,0)"), resumed + 1);

    m_main->SetAutoSave(nullptr);
    delete autoSave;
}

TEST_F(C_TMainUpdateTest, ScriptPauseAndTheInactivityCallback)
{
    StartOnline();
    const QString paused = QStringLiteral("C_TLUABridge::PlateformCallBack(INACTIVITY,2)");
    const QString active = QStringLiteral("C_TLUABridge::PlateformCallBack(INACTIVITY,0)");
    StepFor(300, 30);
    ASSERT_FALSE(m_main->AreScriptsPaused());
    const int pausedBefore = Count(paused);
    const int activeBefore = Count(active);
    EXPECT_EQ(activeBefore, 1);

    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10}));
    TakeLog();
    m_main->SetScriptPause(true);
    // The network thread's check may log meanwhile: only the script lines are the case's.
    EXPECT_EQ(ScriptLines(), QStringList{"LOG1 Script paused"});
    EXPECT_EQ(Count("C_TVideoManager::StopDevice(10)"), 1);
    const int events = m_main->GetEventManager()->GetUpdateCount();
    lua_State* script = CountScriptFrames();
    ASSERT_NE(script, nullptr) << "Main runs from the test script bundle";
    const int frames = FrameUpdates();
    StepFor(3000, 30);
    EXPECT_EQ(Count(paused), pausedBefore + 1);
    EXPECT_EQ(Count(active), activeBefore);
    EXPECT_EQ(m_main->GetEventManager()->GetUpdateCount(), events);  // no script events while paused
    // The package's step still runs; its script does not.
    EXPECT_EQ(FrameUpdates(), frames + 100);
    EXPECT_EQ(ScriptFrames(script), 0);

    const int posted = Count("C_TEventManager::PostEvent(88,0)");
    const int resets = Count("C_TInput::ResetInactivity");
    const int webcam = Count("C_TVideoManager::EnableWebcam(true)");
    m_main->SetScriptPause(false);
    EXPECT_EQ(ScriptLines(), QStringList{"LOG1 Script unpaused"});
    EXPECT_EQ(Count("C_TVideoManager::EnableWebcam(true)"), webcam + 1);
    EXPECT_EQ(Count("C_TEventManager::PostEvent(88,0)"), posted + 1);
    EXPECT_EQ(Count("C_TInput::ResetInactivity"), resets + 1);
    StepFor(3000, 30);
    EXPECT_EQ(Count(active), activeBefore + 1);
    EXPECT_EQ(Count(paused), pausedBefore + 1);
    EXPECT_GT(m_main->GetEventManager()->GetUpdateCount(), events);

    // Resuming running scripts posts event 88 again, without the unpause line.
    m_main->SetScriptPause(false);
    EXPECT_TRUE(ScriptLines().isEmpty());
    EXPECT_EQ(Count("C_TEventManager::PostEvent(88,0)"), posted + 2);
    EXPECT_EQ(Count("C_TVideoManager::EnableWebcam(true)"), webcam + 1);
}

TEST_F(C_TMainUpdateTest, RepaintForcedEveryTenSeconds)
{
    CreateAndInit();
    m_main->SetRendererReady(true);
    Attach();
    Start();
    // Main's start asks for a render of its own.
    const int refreshesAtStart = Calls("RefreshCenterPanel");
    const int invalidatesAtStart = Count("C_TRendererDisplay::Invalidate");
    StepFor(35000 - 100, 30);  // the first 35 s of elapsed time
    EXPECT_EQ(Calls("RefreshCenterPanel") - refreshesAtStart, 3);
    EXPECT_EQ(Count("C_TRendererDisplay::Invalidate") - invalidatesAtStart, 3);
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    EXPECT_TRUE(widget->m_fullRepaintRequested);

    // Not ready (no package shown): no forced render at all.
    const int refreshes = Calls("RefreshCenterPanel");
    m_main->SetRendererReady(false);
    StepFor(35000, 30);
    EXPECT_EQ(Calls("RefreshCenterPanel"), refreshes);
}

TEST_F(C_TMainUpdateTest, MarkRendererDirtyTouchesOnlyTheWidget)
{
    StartOnline();
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    widget->m_fullRepaintFrames = 5;
    m_main->SetRendererReady(false);  // "Main" loaded at the start made it ready
    widget->m_fullRepaintRequested = false;
    m_main->MarkRendererDirty();  // not ready: nothing
    EXPECT_FALSE(widget->m_fullRepaintRequested);
    m_main->SetRendererReady(true);
    const int invalidated = Count("C_TRendererDisplay::Invalidate");
    m_main->MarkRendererDirty();
    EXPECT_TRUE(widget->m_fullRepaintRequested);
    EXPECT_EQ(widget->m_fullRepaintFrames, 0);
    EXPECT_EQ(Count("C_TRendererDisplay::Invalidate"), invalidated);
    EXPECT_EQ(Calls("RefreshCenterPanel"), 0);
}

TEST_F(C_TMainUpdateTest, AliveReportAfter24Hours)
{
    StartOnline();
    const QString entry = QStringLiteral("C_TNoluBE::LogInfo(ALIVE,24 hours,0)");
    Step(86400000 - 100 - m_loadPauseMs);  // exactly 24 h since Init: not yet
    EXPECT_EQ(TestSupport::Trace().filter("LogInfo(ALIVE").size(), 0);
    Step(1);
    EXPECT_EQ(Count(entry), 1);
    StepFor(3000, 30);
    EXPECT_EQ(TestSupport::Trace().filter("LogInfo(ALIVE").size(), 1);
}

TEST_F(C_TMainUpdateTest, SaveDataHandOver)
{
    StartOnline();
    const struct
    {
        const char* name;
        bool running;
        bool hasData;
        int users;
        bool permanent;
        qint64 sinceLastSaveMs;
        bool handed;
    } cases[] = {
        {"two users", true, false, 2, false, 37000, true},
        {"one user", true, false, 1, false, 37000, true},
        {"nobody", true, false, 0, false, 37000, false},
        {"one user in a permanent room", true, false, 1, true, 37000, false},
        {"two users in a permanent room", true, false, 2, true, 37000, true},
        {"within the interval / 5", true, false, 2, false, 36999, false},
        {"not running", false, false, 2, false, 37000, false},
        {"data still pending", true, true, 2, false, 37000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        C_TAutoSave worker;
        worker.m_running = c.running;
        worker.m_hasData = c.hasData;
        // The count comes with the session description, as in a room.
        S_TSessionDescription description;
        description.max_user = 10;
        description.nb_user = quint16(c.users);
        description.m_permanent = c.permanent;
        C_TRoomProbe::SkipRoomInfo(*m_main->GetRoom());
        m_main->GetRoom()->OnSessionDescription(&description);
        m_main->SetAutoSave(&worker);
        worker.m_lastSaveMs = C_TClock::WallMs() + 30 - c.sinceLastSaveMs;
        TakeLog();
        Step(30);
        m_main->SetAutoSave(nullptr);
        EXPECT_EQ(worker.m_hasData, c.handed || c.hasData);
        EXPECT_TRUE(TakeLog().filter("C_TAutoSave").isEmpty());
    }

    C_TSaveAndExport* worker = m_main->GetSaveAndExport();
    const struct
    {
        bool busy, save, exportRequest, started;
    } saves[] = {{false, false, false, false},
                 {false, true, false, true},
                 {false, false, true, true},
                 {true, true, true, false}};
    for (const auto& s : saves) {
        SCOPED_TRACE(testing::Message() << s.busy << s.save << s.exportRequest);
        worker->m_busy = s.busy;
        worker->m_saveRequested = s.save;
        worker->m_exportRequested = s.exportRequest;
        const int before = TestSupport::Trace().filter("C_TSaveAndExport::StartDataToSave").size();
        Step(30);
        EXPECT_EQ(TestSupport::Trace().filter("C_TSaveAndExport::StartDataToSave").size(),
                  before + (s.started ? 1 : 0));
    }
}

// Both save workers get a copy of the resource manager, marked as one, holding every
// resource of the live manager under the same id; the workers own the copies.
TEST_F(C_TMainUpdateTest, TheSaveWorkersGetACopyOfTheResources)
{
    StartOnline();
    auto* resources = static_cast<C_TResourceManager*>(m_main->GetResourceManager());
    ASSERT_NE(resources, nullptr);
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_NE(resources->CreateLocalResourceFromImage(picture, QStringLiteral("saved_picture")), 0u);
    const QList<quint32> live = resources->GetResourceIDs();
    ASSERT_GT(live.size(), 30) << "the system resources and the picture";

    S_TSessionDescription description;
    description.max_user = 10;
    description.nb_user = 2;
    C_TRoomProbe::SkipRoomInfo(*m_main->GetRoom());
    m_main->GetRoom()->OnSessionDescription(&description);
    {
        C_TAutoSave worker;
        worker.m_running = true;
        worker.m_lastSaveMs = C_TClock::WallMs() + 30 - 37000;
        m_main->SetAutoSave(&worker);
        Step(30);
        m_main->SetAutoSave(nullptr);
        ASSERT_TRUE(worker.m_hasData);
        ASSERT_NE(worker.m_resources, nullptr);
        EXPECT_NE(worker.m_resources, resources);
        EXPECT_TRUE(worker.m_resources->IsClone());
        EXPECT_FALSE(resources->IsClone());
        EXPECT_EQ(worker.m_resources->GetResourceIDs(), live);
    }
    EXPECT_EQ(resources->GetResourceIDs(), live) << "the copy went with its worker";

    C_TSaveAndExport* saver = m_main->GetSaveAndExport();
    saver->m_saveRequested = true;
    TestSupport::TraceClear();
    Step(30);
    const QStringList started = TestSupport::Trace().filter("C_TSaveAndExport::StartDataToSave");
    ASSERT_EQ(started.size(), 1);
    QStringList ids;
    for (quint32 id : live) ids << QString::number(id);
    EXPECT_TRUE(started[0].endsWith(QLatin1Char(',') + ids.join(QLatin1Char(' ')) + QLatin1Char(')')))
        << started[0].toStdString();
    EXPECT_EQ(resources->GetResourceIDs(), live);
}

TEST_F(C_TMainUpdateTest, NothingBeyondTheGUICommandsBeforeTheGUIIsAttached)
{
    CreateAndInit();
    m_main->QueueGUICommand(QByteArray("\x5b\x00", 2));
    const int bandwidth = BandwidthUpdates();
    Step(30);
    EXPECT_EQ(m_main->GetQueuedGUICommandCount(), 0);
    EXPECT_EQ(BandwidthUpdates(), bandwidth);
    EXPECT_EQ(Count("C_TMain::StartOnline"), 0);
}

TEST_F(C_TMainUpdateTest, StartSequence)
{
    CreateAndInit();
    ServeTheStart();
    Attach(true, false, false);  // started with "/restart"
    TakeLog();
    TestSupport::TraceClear();
    EXPECT_TRUE(m_main->AreScriptsPaused());
    C_TAudioManager* audio = m_main->GetAudioManager();
    TestSupport::SetAudioEngine(true);
    QList<bool> mutes;
    QObject::connect(audio, &C_TAudioManager::S_MuteMicro, [&](bool mute) { mutes << mute; });
    Start();

    QStringList lines = TakeLog();
    // The engine logs the unmute on its own thread, among the start's lines.
    EXPECT_EQ(lines.removeAll(QStringLiteral("SIGNIFICANT Micro ON")), 1);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.first(),
              "SIGNIFICANT ---------------------------------C_TMain::Start() "
              "-----------------------------------------------");
    EXPECT_EQ(lines[1], "LOG1 C_TMain::Init() > Creating renderer...");
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{"LOG1 --------------C_TMain::Start() End ------------------------", "LOG1 "}));

    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(m_main->AreScriptsPaused());
    EXPECT_EQ(mutes, QList<bool>{false});
    EXPECT_TRUE(Network()->IsRunning());
    EXPECT_TRUE(Network()->GetRecheckTimer().isSingleShot());
    EXPECT_EQ(Network()->GetRecheckTimer().interval(), 5000);
    EXPECT_EQ(Network()->GetOnlineTimer().interval(), 60000);
    EXPECT_TRUE(Network()->GetOnlineTimer().isActive());
    // Full access: no check.
    EXPECT_FALSE(lines.contains("LOG1 <NETWORK> 1 - Enter C_TNetworkManager::CheckAll()"));
    EXPECT_EQ(Network()->GetFinishedChecks(), 0);
    const QStringList order{"C_TRenderer2DQtSoft::CreatePainter",
                            "C_TRendererView2DM::Init",
                            "C_TInput::MarkActivity",
                            "C_TProxyManager::ApplyProxy",
                            "C_TNetworkManager::Start",
                            "C_TMain::LoadMainPackage",
                            "C_TPackageManager::Load(Main)",
                            "C_TMain::StartOnline"};
    EXPECT_TRUE(TraceInOrder(order));
    // The online start's message 2 (1), then Start's own with 1 for a restarted program.
    const auto started = m_gui.Messages(TGuiMessage::CORE_STARTED);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].value, 1);
    EXPECT_EQ(started[1].value, 1);

    // The offline signal reaches the network manager's wait slot, which arms the re-check.
    EXPECT_FALSE(Network()->GetRecheckTimer().isActive());
    emit Network()->NetWorkOffline();
    EXPECT_TRUE(TakeLog().contains("LOG1 C_TNetworkManager::WaitForRecheck() Next check in 5 sec"));
    EXPECT_TRUE(Network()->GetRecheckTimer().isActive());
}

TEST_F(C_TMainUpdateTest, StartWithoutNetworkChecksAtOnceAndAStopRequestStopsIt)
{
    CreateAndInit();
    TestSupport::Seams().SetFullAccess(false);
    Attach();
    TakeLog();
    Start();
    // On the calling thread, before the thread has its probes: the probe fails.
    const QStringList lines = TakeLog();
    EXPECT_EQ(lines.count("LOG1 <NETWORK> 1 - Enter C_TNetworkManager::CheckAll()"), 1);
    EXPECT_TRUE(lines.contains("SIGNIFICANT <NETWORK> C_TNetworkManager::CheckAll() Network: Yes - Https: No"));
    EXPECT_EQ(Network()->GetFinishedChecks(), 1);
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_STARTED).last().value, 0);  // not restarted
}

TEST_F(C_TMainUpdateTest, StartAfterAStopRequestDoesNothing)
{
    CreateAndInit();
    Attach();
    m_main->RequestStop();
    TakeLog();
    Start();
    EXPECT_TRUE(TakeLog().isEmpty());
    EXPECT_EQ(C_TRenderer2DQtSoft::GetInstance(), nullptr);
    EXPECT_EQ(Count("C_TMain::LoadMainPackage"), 0);
}
