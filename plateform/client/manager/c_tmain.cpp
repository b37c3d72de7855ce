/*
 * Owns the program's managers and drives them from one repeated step. Init builds the managers,
 * AttachGUI opens the step, and Update then handles GUI commands, takes the online or the offline
 * branch and repaints. Shutdown runs through the same step: after a stop request one Update calls
 * Stop, the next DeleteComponents, and the one after that leaves the event loop. Messages for the
 * window pass through SendToGUI, which moves calls from other threads to the GUI thread.
 */
#include "c_tmain.h"

#include "tconfoptions.h"
#include "tconnectionstatus.h"
#include "tcontactpresence.h"

#include "c_tappinterface.h"
#include "c_taudiomanager.h"
#include "c_tautosave.h"
#include "c_tbandwidthstatusmanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbitmapstreammanager.h"
#include "c_tchatmanager.h"
#include "c_tclientsynchitem.h"
#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_tcontrollerloghost.h"
#include "c_thttp.h"
#include "c_tlogfile.h"
#include "c_tcontrollerpathoptions.h"
#include "c_tcustoresmgr.h"
#include "c_tdataholder.h"
#include "c_tdesktop.h"
#include "c_tdevtools.h"
#include "c_tdropfile.h"
#include "c_teventmanager.h"
#include "c_texternalhttp.h"
#include "c_titemmanager.h"
#include "c_tinput.h"
#include "c_tloginmanager.h"
#include "c_tluabridge.h"
#include "c_tmirelcache.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "c_tcalltrace.h"
#include "c_tprocinfo.h"
#include "c_tproxymanager.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_troomconnector.h"
#include "c_tsaveandexport.h"
#include "c_tsavemanager.h"
#include "c_ttablechatmanager.h"
#include "c_tthemesmanager.h"
#include "c_tvideomanager.h"
#include "i_tadmingui.h"
#include "i_tclient.h"
#include "i_tmessageemitter.h"
#include "i_tnetworkserver.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tapihostpool.h"
#include "tchannels.h"
#include "tcrc24.h"
#include "tendreasons.h"
#include "tevent.h"
#include "tfileutils.h"
#include "tguithread.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tscripteventtypes.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMutexLocker>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QWidget>
#include <cstdlib>

namespace {
// Uptime base: the monotonic clock's reading when the first controller was constructed.
bool g_uptimeBaseSet = false;
qint64 g_uptimeBase = 0;

// DeleteComponents calls it whether or not a restart follows, so the hook must not count on one.
std::function<void()> g_beforeRestartHook;

constexpr int kWebcamDevice = 10;

QString TwoDigits(qint64 value)
{
    // Pads to two digits but cuts nothing: 7 gives "07" and 123 stays "123", so an uptime above 99
    // hours still reads correctly.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

C_TLUABridge* CurrentBridge()
{
    // Any missing link in the chain (no package manager, no current package, no bridge) gives
    // null, so callers test a single pointer.
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package ? package->GetScriptBridge() : nullptr;
}

bool IsLoggedIn()
{
    C_TLoginManager* login = C_TLoginManager::GetInstance();
    return login && login->IsLoggedIn();
}
}

qint64 GetUptimeMs()
{
    // Reads 0 until the first controller has been constructed.
    return g_uptimeBaseSet ? C_TClock::MonotonicMs() - g_uptimeBase : 0;
}

C_TMain* C_TMain::Create()
{
    C_TMain* main = C_TSingleton<C_TMain>::Create();
    // From here on the log copies its first errors and numbers its packs' sessions.
    C_TControllerLogHost::Install();
    return main;
}

C_TMain* C_TMain::Get()
{
    return C_TSingleton<C_TMain>::Get();
}

C_TMain::C_TMain()
{
    // Set once per process: a second controller keeps the first base, so the uptime does not fall
    // back to zero.
    if (!g_uptimeBaseSet) {
        g_uptimeBase = C_TClock::MonotonicMs();
        g_uptimeBaseSet = true;
    }
    // qsrand also serves rand(), which draws the maintenance countdowns.
    SeedRandom();
    C_TPathManager* paths = C_TPathManager::GetInstance();
    // A path manager made earlier is reused. Either way it has to exist before Install below,
    // which hands the options object to it.
    if (!paths) paths = C_TPathManager::Create();
    paths->Init();
    C_TControllerPathOptions::Install();
}

// The managers are deleted by DeleteComponents, never here.
C_TMain::~C_TMain()
{
    // Without a controller the log copies no error and numbers no session, as before one.
    C_TLogFile::SetHost(nullptr);
    // The connectors are the controller's own; one still inside its join is left to it.
    for (C_TRoomConnector* connector : qAsConst(m_retiredConnectors))
        if (connector != m_roomConnector && !m_runningJoins.contains(connector)) delete connector;
    // The loop above skips the current connector, so it is deleted once even if it also stands in
    // the retired list.
    if (m_roomConnector && !m_runningJoins.contains(m_roomConnector)) delete m_roomConnector;
}

bool C_TMain::DisconnectAll()
{
    // The join object (the room connector) is not deleted here: it is the connector's own
    // Reset that calls this, and a new connector replaces it.
    if (I_TServersManager* servers = I_TServersManager::Get()) servers->DisconnectAll();
    return true;
}

void C_TMain::SetBeforeRestartHook(std::function<void()> hook)
{
    g_beforeRestartHook = std::move(hook);
}

qint64 C_TMain::ElapsedMs() const
{
    // A negative base means that step time has not begun; AttachGUI sets the base, and the steps
    // are timed from there.
    return m_elapsedBase < 0 ? 0 : C_TClock::MonotonicMs() - m_elapsedBase;
}

// ---- creation ----------------------------------------------------------------------------

void C_TMain::Init()
{
    InitCRC24Table();
    // Qt can carry this type through a queued signal only after it has been registered.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");

    TLOG1(QString());
    TLOG1(QStringLiteral(">>") + QString(98, QLatin1Char('-')));
    TLOG_SIGNIFICANT(QStringLiteral(
        "-----------------------------------    New launch   ----------------------------------------------"));
    TLOG1(QString(98, QLatin1Char('-')));
    TLOG1(QStringLiteral("Qellan_Gorvane_WIN"));
    TLOG1(QStringLiteral("C_TMain::Init() > Init"));

    const QString tag = QStringLiteral("C_TMain::Init() > ");
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString appFolder = paths ? paths->GetAppFolder() : QString();
    TLOG1(tag + QStringLiteral("application dir = ") + appFolder);
    TLOG1(tag + QStringLiteral("App version = ") + QLatin1String(TVersion::kText) + QStringLiteral(" protocol = ")
          + QLatin1String(TVersion::kProtocol));
    TLOG1(tag + QStringLiteral("OS = ") + GetOSName());
    TLOG1(tag + QStringLiteral("Renderer Soft"));
    TLOG1(tag + QStringLiteral("cpu ") + GetCPUName());
    TLOG1(tag + QStringLiteral("ram ") + GetMemoryInfo());

    quint64 totalMemory = 0;
    quint64 availableMemory = 0;
    // The budget is a twenty-fourth of the available memory: 4800 MB available gives 200 MB.
    if (C_TProcInfo::ReadMemory(totalMemory, availableMemory))
        m_textureMemoryBudget = availableMemory / 24;
    else
        TLOG_WARNING(tag + QStringLiteral("available memory unknown, texture budget left at ") +
                     QString::number(m_textureMemoryBudget));

    for (const auto& bundle : GetBundleVersions())
        TLOG1(tag + QStringLiteral("PKG ") + bundle.first + QLatin1Char(' ') + bundle.second);

    const QList<QScreen*> screens = QGuiApplication::screens();
    // Null when there is no screen; the index is then logged as -1 and the DPI as 0.
    QScreen* primary = QGuiApplication::primaryScreen();
    TLOG1(tag + QStringLiteral("Nb Screen = ") + QString::number(screens.size()));
    TLOG1(tag + QStringLiteral("Primary Screen Index = ") + QString::number(screens.indexOf(primary)));
    for (int i = 0; i < screens.size(); ++i) {
        // QRect's right and bottom are the last pixel inside, hence the + 1 below: a screen from 0
        // to 1919 is 1920 wide.
        const QRect geometry = screens[i]->geometry();
        TLOG1(tag + QStringLiteral("Screen Index %1 width: %2 height: %3")
                        .arg(i)
                        .arg(geometry.right() - geometry.left() + 1)
                        .arg(geometry.bottom() - geometry.top() + 1));
    }
    const int dpiX = primary ? qRound(primary->physicalDotsPerInchX()) : 0;
    const int dpiY = primary ? qRound(primary->physicalDotsPerInchY()) : 0;
    TLOG1(tag + QStringLiteral("DPI X,Y : ") + QString::number(dpiX) + QStringLiteral(", ") + QString::number(dpiY));

    // The log numbers the hosts from 1, while GetApiHost counts from 0.
    for (int n = 1; n <= 5; ++n) TLOG1(tag + QStringLiteral("BACKEND_API_HOST_%1 = ").arg(n) + GetApiHost(n - 1));
    TLOG1(tag + QStringLiteral("BACKEND_API_HOST_6 = ") + GetLogHost());

    I_TMessageEmitter::Create();
    TLOG2(tag + QStringLiteral("I_TMessageEmitter::Create()"));
    C_TBandwitdthManager::Create();
    TLOG2(tag + QStringLiteral("C_TBandwitdthManager::Create()"));
    C_TDataHolder::Create();
    TLOG2(tag + QStringLiteral("C_TDataHolder::Create()"));
    I_TServersManager::Create();
    TLOG2(tag + QStringLiteral("I_TServersManager::Create()"));
    I_TPackageManager::Create();
    TLOG2(tag + QStringLiteral("I_TPackageManager::Create()"));
    auto* resources = new C_TResourceManager();
    m_resourceManager = resources;
    TLOG2(tag + QStringLiteral("I_TResourceManager::Create()"));
    m_dropManager = new C_TDropfile();
    TLOG2(tag + QStringLiteral("new C_TDropfile()"));
    // Takes the resource and drop managers made just above as arguments, so these three have to
    // keep this order.
    m_itemManager = new C_TItemManager(resources, m_dropManager);
    TLOG2(QStringLiteral("C_TMain::Init() >I_TItemManager::Create()"));
    C_TRendererView2DM::Create();
    TLOG2(tag + QStringLiteral("C_TRendererView2DM::Create()"));
    C_TInput::Create();
    C_TInput::GetInstance()->Init();
    TLOG2(tag + QStringLiteral("C_TInput::Create()"));
    C_TClientSynchItem::Create();
    TLOG2(tag + QStringLiteral("C_TClientSynchItem::Create()"));
    C_TNoluBE::Create();
    TLOG2(tag + QStringLiteral("C_TNoluBE::Create()"));
    C_TLoginManager::Create();
    TLOG2(tag + QStringLiteral("C_TLoginManager::Create()"));
    m_bitmapStreamManager = new C_TBitmapStreamManager();
    TLOG2(tag + QStringLiteral("new C_TBitmapStreamManager()"));
    m_tableChatManager = new C_TTableChatManager();
    TLOG2(tag + QStringLiteral("new C_TTableChatManager()"));
    m_chatManager = new C_TChatManager();
    TLOG2(tag + QStringLiteral("new C_TChatManager()"));
    m_contactManager = new C_TContactManager();
    TLOG2(tag + QStringLiteral("new C_TContactManager()"));
    m_saveManager = new C_TSaveManager();
    TLOG2(tag + QStringLiteral("new C_TSaveManager()"));
    m_saveAndExport = new C_TSaveAndExport();
    TLOG2(tag + QStringLiteral("new C_TSaveAndExport()"));
    m_networkManager = new C_TNetworkManager();
    TLOG2(tag + QStringLiteral("new C_TNetworkManager()"));
    m_networkState = new C_TNetworkState();
    TLOG2(tag + QStringLiteral("new C_TNetworkState()"));
    m_proxyManager = new C_TProxyManager();
    TLOG2(tag + QStringLiteral("new C_TProxyManager()"));
    m_themesManager = new C_TThemesManager();
    TLOG2(tag + QStringLiteral("new C_TThemesManager()"));
    m_externalHttp = new C_TExternalHttp();
    TLOG2(tag + QStringLiteral("new C_TExternalHttp()"));
    m_room = new C_TRoom();
    m_eventManager = new C_TEventManager();
    TLOG2(tag + QStringLiteral("new C_TEventManager()"));
    m_custoManager = new C_TCustoResMgr();
    TLOG2(tag + QStringLiteral("new m_custoManager()"));
    m_bandwidthStatusManager = new C_TBandwidthStatusManager();
    // One handed in before Init (SetAudioManager) is kept, not leaked.
    if (!m_audioManager) m_audioManager = new C_TAudioManager();
    TLOG2(tag + QStringLiteral("new C_TAudioManager()"));
    m_videoManager = new C_TVideoManager();
    TLOG2(tag + QStringLiteral("new C_TVideoManager()"));
    m_appInterface = new C_TAppInterface();

    ResetConfIfRequested();
    InitConf();

    C_TMirelCache::Create();
    TLOG2(tag + QStringLiteral("new C_TMirelCache()"));
    C_TMirelCache::GetInstance()->Init();
    TLOG2(tag + QStringLiteral("C_TMirelCache Init OK"));
    TLOG2(tag + QStringLiteral("m_dropManager Init OK"));

    m_audioManager->Init();
    TLOG2(tag + QStringLiteral("m_audioManager Init OK"));
    for (const QString& device : m_audioManager->GetRecordingDevices())
        TLOG1(QStringLiteral("Record Device : ") + device);
    for (const QString& device : m_audioManager->GetPlayingDevices()) TLOG1(QStringLiteral("Play Device : ") + device);

    // Files shipped with the program reach every user.
    if (paths) CopyDirectory(appFolder + QStringLiteral("AppData/"), paths->GetUserDataFolder(), false, true, true);

    m_themesManager->Init();
    // Lists the files of the theme that is current now, so the themes manager is initialised
    // first.
    m_custoManager->Reload();
    ExtractCusto(false);

    // Puts the first ALIVE report a full period after the launch instead of in the first step.
    m_lastAliveReport = C_TClock::WallMs();
    m_offlineSince = 0;

    InitAdmin();
    InitBox();

    TLOG_SIGNIFICANT(tag + QStringLiteral("end"));
    TLOG1(QString());
}

void C_TMain::SetupMainWindow(QWidget* mainWindow)
{
    TLOG2(QStringLiteral("C_TMain::SetupMainWindow() > new devtool()"));
    m_devTools = new C_TDevTools();
    emit m_devTools->updateparent(mainWindow);
    // A shortcut needs a widget to live on; without a window there is nothing to press.
    if (!mainWindow) return;
    auto* toggle = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), mainWindow);
    // With this context the keys work while any window of the program is active, not just the main
    // one.
    toggle->setContext(Qt::ApplicationShortcut);
    QObject::connect(toggle, &QShortcut::activated, m_devTools, &C_TDevTools::show_hide);
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), mainWindow);
    refresh->setContext(Qt::ApplicationShortcut);
    QObject::connect(refresh, &QShortcut::activated, m_devTools, &C_TDevTools::shortcutF5);
}

void C_TMain::AttachGUI(I_TAdminGUI* gui, QWidget* splash, bool showMainWindow, bool maximise, bool notRestarted)
{
    m_gui = gui;
    m_splash = splash;
    m_showMainWindow = showMainWindow;
    m_maximise = maximise;
    m_notRestarted = notRestarted;
    m_elapsedBase = C_TClock::MonotonicMs();
    // Opens the part of Update behind the GUI commands; until this is set, a step returns right
    // after them.
    m_started = true;
    SendConfToGUI();
}

void C_TMain::DetachGUI(const I_TAdminGUI* gui)
{
    // Only the GUI attached now can detach itself; a late call from an earlier window leaves the
    // present one in place.
    if (!gui || gui != m_gui) return;
    m_gui = nullptr;
    m_splash = nullptr;
}

// ---- start and the update step -----------------------------------------------------------

void C_TMain::Start()
{
    // A stop asked for before the start skips all of it; the next Update goes straight to Stop.
    if (m_stopRequested) return;
    TLOG_SIGNIFICANT(QStringLiteral(
        "---------------------------------C_TMain::Start() -----------------------------------------------"));
    TLOG1(QStringLiteral("C_TMain::Init() > Creating renderer..."));

    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (!widget) widget = C_TRenderer2DQtSoft::Create();
    widget->CreatePainter();
    widget->hide();  // shown when a table's session starts

    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->Init();
    if (C_TInput* input = C_TInput::GetInstance()) input->MarkActivity();
    // Five dead override entries take seconds to check: the window keeps drawing meanwhile.
    if (m_proxyManager) m_proxyManager->ApplyProxyWhileRunningEvents();

    if (m_networkManager) m_networkManager->Start();

    LoadMainPackage();
    StartOnline();
    // Runs one step by hand. GUI commands are handled in it and may ask for a stop, which is why
    // the flag is tested again right after.
    Update();
    if (m_stopRequested) return;

    if (m_audioManager) emit m_audioManager->S_MuteMicro(false);
    // Called even though the scripts may not be paused: it also posts the activation event and
    // restarts the inactivity count.
    SetScriptPause(false);

    TLOG1(QStringLiteral("--------------C_TMain::Start() End ------------------------"));
    TLOG1(QString());
    // The value tells the window how the program came up: 1 after a restart, 0 after an ordinary
    // launch.
    SendToGUI(TGuiMessage::CORE_STARTED, m_notRestarted ? 0 : 1, QString());
    // From here on the log is written out by the FlushOnce of each send step; Exit and
    // ExitApplication switch the constant flushing on again.
    if (C_TLogFile* log = C_TLogFile::GetInstance()) log->SetAlwaysFlush(false);
}

void C_TMain::RequestStop()
{
    // Set before the cancel, so that code released from a cancelled request already finds the stop
    // flag up.
    m_stopRequested = true;
    // A request that never answers (a proxy that accepts and stays silent) would hold the
    // stop for the whole of its time-out.
    C_THttp::CancelWaiting();
}

bool C_TMain::IsOnline() const
{
    const bool access = m_networkManager && m_networkManager->HasFullAccess();
    // Unplugged mode counts as online even without network access, and maintenance overrides both.
    return (access || m_unpluggedMode) && !m_maintenance;
}

void C_TMain::Update()
{
    TASSERT_GUI_THREAD();
    // The shutdown stages are tested last one first, so that each step performs just one of them.
    // After a stop request the first step runs Stop, the second DeleteComponents, and the third
    // leaves the event loop. In the opposite order Stop would run again in every step, as
    // m_stopRequested stays set.
    if (m_componentsDeleted) {
        // main returns the loop's result, 0, once this step is over.
        QCoreApplication::exit(0);
        return;
    }
    if (m_stopped) {
        DeleteComponents();
        return;
    }
    if (m_stopRequested) {
        Stop();
        return;
    }

    const qint64 now = ElapsedMs();
    // A last time of 0 means there is no earlier step to measure from, so the duration is left as
    // it was. Steps at 1000 and 1016 give 16.
    if (m_lastStepTime != 0) m_stepDuration = static_cast<qint32>(now - m_lastStepTime);
    m_lastStepTime = now;

    bool sendStep = false;
    // Limits sending to one step per period, whatever the rate of the steps. The period must be
    // exceeded: with a period of 40 and the mark at 1000, a step at 1040 sends nothing and one at
    // 1041 does. The log is flushed in the same rhythm.
    if (m_last40msMark == 0 || now - m_last40msMark > kConfig.m_sendStepMs) {
        m_last40msMark = now;
        sendStep = true;
        if (C_TLogFile* log = C_TLogFile::GetInstance()) log->FlushOnce();
    }

    // Runs ahead of the m_started test, so commands are handled even before AttachGUI.
    ManageGUICommands();
    if (!m_started) return;
    FlushPendingLogs();

    // The reason counts only while an end is pending. Otherwise it is dropped, or it would stay
    // behind and end a later table. After EndTable the step is over, since the branches below
    // would work on a table that is gone.
    if (m_pendingEndReason != 0) {
        if (m_endPending) {
            EndTable(!m_tableEnded);
            return;
        }
        m_pendingEndReason = 0;
    }

    // A time of 0 means that no loss is being timed. It is cleared together with setting the
    // reason, so that one loss ends the table once.
    if (m_disconnectionTime != 0 && m_last40msMark - m_disconnectionTime > kConfig.m_lostConnectionGraceMs) {
        m_pendingEndReason = TEndReason::kDisconnect;  // the table ends in the next step
        m_disconnectionTime = 0;
    }

    // Both branches return true with m_mainMutex held and false without it, and the unlock below
    // is the other half of their tryLock. A false result also leaves out the repaint and the ALIVE
    // report. A new return path in either branch has to keep this rule.
    const bool locked = IsOnline() ? UpdateOnline(sendStep) : UpdateOffline(sendStep);
    if (!locked) return;
    m_mainMutex.unlock();

    Repaint(now);

    // This report is timed by the wall clock, unlike the steps. The uptime goes out in whole
    // hours, so 90 minutes is sent as 1.
    const qint64 wallNow = C_TClock::WallMs();
    if (wallNow - m_lastAliveReport > kConfig.m_aliveReportMs) {
        m_lastAliveReport = wallNow;
        if (C_TNoluBE* backEnd = C_TNoluBE::Get())
            backEnd->LogInfo(QStringLiteral("ALIVE"),
                             QString::number(GetUptimeMs() / 3600000) + QStringLiteral(" hours"), false);
    }
}

bool C_TMain::UpdateOnline(bool sendStep)
{
    // When the network first becomes usable after an offline launch, the online start happens here
    // and the normal work waits for a later step.
    if (!m_onlineStarted) {
        StartOnline();
        return false;
    }
    // Both values belong to UpdateOffline. Resetting them lets the next loss of network stop the
    // videos again and measure its own time.
    m_videoStoppedOffline = false;
    m_offlineSince = 0;

    C_TNoluBE* backEnd = C_TNoluBE::Get();

    // Re-read the account while it awaits confirmation: after 100 s three times, then 200 s
    // three times, and so on. The countdown runs also while nothing is asked.
    m_accountCheckCountdown -= m_stepDuration;
    if (m_accountCheckCountdown < 0) {
        m_accountCheckCountdown = (m_accountCheckCount / 3 + 1) * kConfig.m_accountCheckUnitMs;
        ++m_accountCheckCount;
        if (backEnd && backEnd->GetDaysLeftToConfirm() > 0) {
            // Kept because ReadAccount can change the number; the window is told only when it did.
            const int before = backEnd->GetDaysLeftToConfirm();
            const int result = backEnd->ReadAccount();
            if (backEnd->GetDaysLeftToConfirm() != before) {
                SendToGUI(TGuiMessage::CORE_LOGIN_RESULT, result, C_TLoginManager::AccountText());
            }
        }
    }

    m_upgradeCheckCountdown -= m_stepDuration;
    if (m_upgradeCheckCountdown < 0) {
        // Rearmed even inside a table, so a check that falls due there is put off by a whole
        // period rather than made up on leaving.
        m_upgradeCheckCountdown = kConfig.m_upgradeCheckPeriodMs;
        if (!m_inTable) {
            TestUpgradeApplication();
            UpdateCustoPackage();
            if (backEnd && IsLoggedIn()) backEnd->ReadAccount();
        }
    }

    if (IsLoggedIn()) {
        // WatchContactConnection clears the joined flag after a lost connection, and that brings
        // the join back to this line.
        if (!m_contactServerJoined && !m_ownContactRoomId.isEmpty()) JoinMyContactServer(false);
        ProcessPendingJoins();
    }

    // A prepared table's session starts once the package holds every shared item.
    if (m_tableRunning) {
        I_TPackageManager* packages = I_TPackageManager::Get();
        C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
        C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
        if (bridge && package->AreItemForAllLocked()) {
            bridge->Start();
            if (m_room) m_room->Start();
            DeletePackageFiles();
            if (C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) widget->setVisible(true);
            if (m_autoSave) {
                // HandOverSaveData gives the worker nothing while this is false.
                m_autoSave->m_running = true;
                m_autoSave->Start();
            }
            I_TServersManager* servers = I_TServersManager::Get();
            SendToGUI(TGuiMessage::CORE_ROOM_ENTERED, 0, servers ? servers->GetSessionText() : QString());
            SetScriptPause(false);
        }
    }

    // Taken only here and by the developer tools; a held mutex means this step was entered
    // again from nested event processing.
    if (!m_mainMutex.tryLock()) {
        TLOG_ERROR(QStringLiteral("MAIN MUTEX LOCKED !!"));
        return false;
    }
    UpdateOnlineUnderMutex(sendStep);
    return true;
}

void C_TMain::UpdateOnlineUnderMutex(bool sendStep)
{
    I_TServersManager* servers = I_TServersManager::Get();
    if (servers && servers->HasLostConnection()) servers->OnSessionLost();

    // Called in send steps only, so m_statusCountdown counts send steps and not every step.
    if (sendStep) WatchContactConnection();

    if (m_pendingProjectId != 0) InternalLoadProject(m_pendingProjectId);

    if (C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance()) bandwidth->Update();

    if (C_TContactServer* contacts = C_TContactServer::GetInstance()) {
        contacts->Update();
        // Its update may have closed the connection.
        if (C_TContactServer* still = C_TContactServer::GetInstance()) still->SendPendingMessages();
    }

    I_TPackageManager* packages = I_TPackageManager::Get();
    // Everything below needs a running package; the lost-session check, the bandwidth and the
    // contacts above are served without one.
    if (!packages || !packages->IsPackageRunning()) return;

    // The window appears in the third step in which the home package runs.
    C_TPackage* package = packages->GetCurrentPackage();
    // The window is handled only in the step that brings the count to 0: from 3 it goes 2, 1, 0.
    // One more step takes it to -1, where this test ends the counting. When UpdateOffline has
    // already set it to 0, the next step here goes to -1 and does nothing else.
    if (m_showWindowCountdown >= 0 && package && package->GetName() == QLatin1String("Main")) {
        --m_showWindowCountdown;
        if (m_showWindowCountdown == 0) {
            if (m_showMainWindow)
                ShowMainWindow();
            else if (m_gui)
                m_gui->AskHideUI();
            // Needed for the branches that do not go through ShowMainWindow, which hides the
            // splash itself.
            HideSplash();
        }
    }

    if (servers) servers->Update(sendStep);
    // The audio engine's threads read the room's state from this copy.
    if (m_audioManager) m_audioManager->RefreshRoomLink();
    if (m_videoManager) m_videoManager->Update();
    // Asked again in case one of the updates above has stopped the package.
    if (!packages->IsPackageRunning()) return;

    C_TInput* input = C_TInput::GetInstance();
    if (input) input->CheckInactivity();

    // The two flags let each change through once: the script gets 2 on a pause and 0 on a resume.
    // Each branch clears the other's flag, so pause, resume and pause again gives 2, 0, 2, while a
    // long pause gives a single 2.
    if (m_scriptsPaused && !m_inactivityReported) {
        m_inactivityReported = true;
        m_activityReported = false;
        if (C_TLUABridge* bridge = CurrentBridge())
            bridge->PlateformCallBack(QStringLiteral("INACTIVITY"), QVariantList{QVariant(2)});
    } else if (!m_scriptsPaused && !m_activityReported) {
        m_inactivityReported = false;
        m_activityReported = true;
        if (C_TLUABridge* bridge = CurrentBridge())
            bridge->PlateformCallBack(QStringLiteral("INACTIVITY"), QVariantList{QVariant(0)});
    }

    // During a pause no events are dispatched, but the package still gets its frame call and is
    // told of the pause.
    if (!m_scriptsPaused && m_eventManager) m_eventManager->Update();
    packages->FrameUpdate(sendStep, m_scriptsPaused);
    if (m_room) m_room->Update();
    // The scenes read this step's pointer transitions before the input object clears them.
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->Update(m_stepDuration);
    if (input) input->UpdateFrame();
    if (m_dropManager) m_dropManager->ProcessDrops();
    if (servers) servers->UpdateSequencers(sendStep);

    // Comes last, so that the copy taken for saving holds everything this step has changed.
    HandOverSaveData();
}

void C_TMain::WatchContactConnection()
{
    C_TContactServer* contacts = C_TContactServer::GetInstance();
    // Unplugged mode and a sign-out both leave a dropped connection alone; without this test it
    // would be treated as a fault and joined again.
    if (!m_contactServerJoined || !contacts || m_unpluggedMode || m_loggedOut) return;

    if (contacts->GetStatus() == TConnectionStatus::kDisconnected) {
        if (!contacts->ChooseAPort()) {
            // One failure is tolerated; later ones make the network state look again.
            if (m_tolerateContactFailure)
                m_tolerateContactFailure = false;
            else if (m_networkManager)
                m_networkManager->ReCheckNow();
        }
        // Makes UpdateOnline join again while the user is logged in. The countdown is refilled as
        // well, so that the own presence is sent anew once the next connection is logged.
        m_contactServerJoined = false;
        m_joinDelayRequest = true;
        m_statusCountdown = kConfig.m_statusSteps;
        if (m_contactManager) m_contactManager->SetAllContactsOffline();
        SendToGUI(TGuiMessage::CORE_CONTACT_SERVER, TContactServerState::DISCONNECTED, QString());
    }

    if (m_contactManager && contacts->GetStatus() == TConnectionStatus::kLogged) {
        m_contactManager->Update();
        // A back-end answer of the step may have signed the user out and released it.
        contacts = C_TContactServer::GetInstance();
        if (contacts && m_statusCountdown > 0) {
            // The countdown moves only in send steps with a logged connection, and the presence
            // goes out in the one that reaches 0: from 3, in the third. After that it rests at 0
            // and nothing more is sent from here.
            --m_statusCountdown;
            if (m_statusCountdown == 0) contacts->SendMyStatus(m_tableRunning ? TContactPresence::IN_TABLE : TContactPresence::ONLINE);
        }
    }
}

void C_TMain::HandOverSaveData()
{
    C_TResourceManager* resources = m_resourceManager;
    // A copy is made only for a running worker without waiting data, with at least one user in the
    // room and more than a fifth of the interval gone since the last save. With 180 s the limit is
    // 36, and as whole seconds are compared, the first match is at 37. A last save time of 0 lies
    // so far back that the first copy is due at once.
    if (m_autoSave && m_autoSave->m_running && !m_autoSave->m_hasData && m_room &&
        m_room->GetNbUser() != 0 &&
        (C_TClock::WallMs() - m_autoSave->m_lastSaveMs) / 1000 > m_autoSave->m_intervalS / 5 && resources &&
        m_itemManager) {
        // The worker owns the copy; the live manager goes on with the table.
        C_TResourceManager* copy = resources->Clone();
        const QByteArray itemData = m_itemManager->GetSaveData(copy);
        // Locked only after the copy and the item data are finished, so the worker is kept waiting
        // for no more than the exchange of a few members.
        QMutexLocker lock(&m_autoSave->m_mutex);
        // The test above read this flag without the lock, so it is read again here. A copy that is
        // turned down has no other owner and is deleted on the spot.
        if (m_autoSave->m_hasData) {
            TLOG_ERROR(QStringLiteral(
                "C_TAutoSave::SetDataToSave() Datas already set, processing maybe too long or it's buggy !"));
            delete copy;
        } else {
            m_autoSave->m_itemData = itemData;
            // The former copy belongs to the worker object and would leak if it were simply
            // overwritten; for the first copy this deletes null, which does nothing.
            delete m_autoSave->m_resources;
            m_autoSave->m_resources = copy;
            m_autoSave->m_hasData = true;
        }
        m_autoSave->m_wait.wakeAll();
    }

    // A request made while a save is busy is left standing, and this test is repeated in each
    // online step with a running package.
    if (m_saveAndExport && !m_saveAndExport->m_busy &&
        (m_saveAndExport->m_saveRequested || m_saveAndExport->m_exportRequested) && resources && m_itemManager) {
        C_TResourceManager* copy = resources->Clone();
        const QByteArray itemData = m_itemManager->GetSaveData(copy);
        m_saveAndExport->StartDataToSave(itemData, copy);
    }
}

bool C_TMain::UpdateOffline(bool sendStep)
{
    // Without network the window is shown at once.
    if (m_showMainWindow) {
        ShowMainWindow();
        // Tells the online branch that the window has been dealt with: from 0 its counter goes to
        // -1 without showing or hiding anything.
        m_showWindowCountdown = 0;
        m_showMainWindow = false;
    } else if (m_showWindowCountdown == kConfig.m_showWindowSteps) {
        // A counter still at its full value means that nothing has been decided yet, so the window
        // is hidden once and the counter closed.
        m_showWindowCountdown = 0;
        if (m_gui) m_gui->AskHideUI();
    }

    // Held at the full value while offline, so that the presence is sent only some send steps
    // after the contact connection is logged again.
    m_statusCountdown = kConfig.m_statusSteps;

    if (m_maintenance) {
        m_maintenanceCountdown -= m_stepDuration;
        if (m_maintenanceCountdown < 0) {
            if (m_onlineStarted) {
                if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->ReLogin();
                m_maintenanceCountdown = kConfig.m_maintenanceReloginMs;
            }
            // This line leaves maintenance when nobody is logged in or the online start never took
            // place. For a logged-in user the mode stays on here, and the login is tried again
            // after m_maintenanceReloginMs.
            if (!IsLoggedIn() || !m_onlineStarted) SetMaintenanceMode(false);
        }
    }

    if (m_networkManager && !m_networkManager->HasFullAccess()) {
        const qint64 wallNow = C_TClock::WallMs();
        // 0 marks a loss noticed just now. Each recheck moves the mark forward, so there is one
        // per m_offlineRecheckMs and not one per step.
        if (m_offlineSince == 0) m_offlineSince = wallNow;
        if (wallNow - m_offlineSince > kConfig.m_offlineRecheckMs) {
            m_offlineSince = wallNow;
            m_networkManager->ReCheckNow();
        }
    }
    // Done once per offline spell in a table; UpdateOnline clears the flag.
    if (m_videoManager && m_inTable && !m_videoStoppedOffline) {
        m_videoManager->StopAll();
        m_videoStoppedOffline = true;
    }

    if (!m_mainMutex.tryLock()) {
        TLOG_ERROR(QStringLiteral("MAIN MUTEX LOCKED !!"));
        return false;
    }

    // A shorter frame than the online one: events, package, scenes and input go on, while the
    // servers, the room, the videos, dropped files and saving are left out.
    I_TPackageManager* packages = I_TPackageManager::Get();
    if (packages && packages->IsPackageRunning()) {
        C_TInput* input = C_TInput::GetInstance();
        if (input) input->CheckInactivity();
        if (!m_scriptsPaused && m_eventManager) m_eventManager->Update();
        packages->FrameUpdate(sendStep, m_scriptsPaused);
        if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->Update(m_stepDuration);
        if (input) input->UpdateFrame();
    }
    return true;
}

void C_TMain::Repaint(qint64 now)
{
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (!widget) return;
    // ForceNewRender sets the mark to m_lastStepTime, which Update has just made equal to now, so
    // the period starts again. If it returns early because the renderer is not ready, the mark
    // stays and the next step tries again.
    if (now - m_lastFullRepaint > kConfig.m_fullRepaintMs) ForceNewRender();
    if (widget->IsWholeAreaRepaint())
        widget->update();
    else
        widget->update(widget->GetDirtyRegion());
}

// ---- shutdown --------------------------------------------------------------------------

void C_TMain::Stop()
{
    // Set first: it leads the next Update to DeleteComponents, and it already turns ForceNewRender
    // and MarkRendererDirty into no-ops while the parts below are being stopped. Nothing is
    // deleted in this step.
    m_stopped = true;
    TLOG1(QStringLiteral("C_TMain::Stop() Called"));

    const qint64 s = GetUptimeMs() / 1000;
    // For 3725 s this gives 01h02m05s: 3725 / 3600 is 1, 62 whole minutes leave 2 past the hour,
    // and 3725 - 3720 is 5.
    const QString uptime = TwoDigits(s / 3600) + QLatin1Char('h') + TwoDigits((s / 60) % 60) + QLatin1Char('m') +
                           TwoDigits(s - (s / 60) * 60) + QLatin1Char('s');
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    // Reported only with full network access and outside maintenance, and before the client itself
    // is stopped below.
    if (backEnd && m_networkManager && m_networkManager->HasFullAccess() && !m_maintenance)
        backEnd->LogInfo(QStringLiteral("STOP"), uptime, false);
    if (backEnd) backEnd->Stop();

    // The tools object lives until the next step; with its timer stopped, it does not refresh from
    // managers that are already shutting down.
    if (m_devTools) {
        m_devTools->m_closing = true;
        m_devTools->m_refreshTimer.stop();
    }

    if (m_audioManager) {
        m_audioManager->EnableMicro(false);
        m_audioManager->EnableSpeaker(false);
        m_audioManager->ShutDown();
    }

    if (I_TServersManager* servers = I_TServersManager::Get()) {
        servers->DestroySession();
        servers->DisconnectAll();
    }
    m_rendererReady = false;
    if (I_TPackageManager* packages = I_TPackageManager::Get()) packages->StopPackage();
    if (m_networkManager) m_networkManager->Stop();
}

void C_TMain::DeleteComponents()
{
    TLOG1(QStringLiteral("C_TMain::DeleteComponents() Called"));
    // The window is shut before any deletion, while the managers behind it still exist.
    if (m_gui) m_gui->ShutGUI();
    // Set ahead of the early return, so that a controller never attached to a GUI still leaves the
    // event loop in the next step.
    m_componentsDeleted = true;
    if (!m_started) return;
    m_started = false;

    // Stored here as well as in Exit, because a stop can also come through RequestStop alone.
    SetConfString(MakeConfKey(TConfOption::CLOSE_PROPERLY), QStringLiteral("1"), true);
    TLOG_SIGNIFICANT(QStringLiteral("C_TMain::Shut() > Shut"));

    DeleteManagers();
    // Kept to the process end: the network manager, the audio manager, the bandwidth-status
    // manager and the disk cache.

    FreeHelperLibrary();
    TLOG1(QString(59, QLatin1Char('-')) + QStringLiteral("<<"));
    TLOG1(QString());
    // Logged after the deletions, so that what is still counted is what outlived them, including
    // the managers kept on purpose. The log goes right after, so shutdown lines belong above this
    // point.
    LogInstanceCounters();
    C_TLogFile::DeleteInstance();

    // The new process must find the hand-over socket free.
    if (g_beforeRestartHook) g_beforeRestartHook();
    // Started only when the managers and the log are gone. This process itself ends later, when
    // the next Update leaves the event loop.
    if (m_restartAfterExit)
        C_TDesktop::Get()->StartDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("/restart")});
}

// Each member is set to null right after its delete. Later destructors that come back to the
// controller then find null instead of a dangling pointer, and Destroy can run the same list after
// a normal shutdown.
void C_TMain::DeleteManagers()
{
    if (m_appInterface) {
        // Cleared before any other manager goes, so that no callback arrives halfway through the
        // deletions.
        m_appInterface->ClearCallbacks();
        delete m_appInterface;
        m_appInterface = nullptr;
    }
    delete m_devTools;
    m_devTools = nullptr;
    delete m_networkState;
    m_networkState = nullptr;
    delete m_dropManager;
    m_dropManager = nullptr;
    if (m_videoManager) {
        m_videoManager->StopAll();
        delete m_videoManager;
        m_videoManager = nullptr;
    }
    delete m_bitmapStreamManager;
    m_bitmapStreamManager = nullptr;
    delete m_eventManager;
    m_eventManager = nullptr;
    delete m_chatManager;
    m_chatManager = nullptr;
    delete m_tableChatManager;
    m_tableChatManager = nullptr;
    C_TRendererView2DM::Delete();
    C_TInput::Delete();
    // Was given the resource manager at construction, so it is deleted before it.
    delete m_itemManager;
    m_itemManager = nullptr;
    delete m_resourceManager;
    m_resourceManager = nullptr;
    delete m_room;
    m_room = nullptr;
    delete m_proxyManager;
    m_proxyManager = nullptr;
    delete m_themesManager;
    m_themesManager = nullptr;
    delete m_saveAndExport;
    m_saveAndExport = nullptr;
    delete m_externalHttp;
    m_externalHttp = nullptr;
    I_TPackageManager::Delete();
    I_TServersManager::Delete();
    C_TClientSynchItem::Delete();
    I_TMessageEmitter::Delete();
    C_TLoginManager::Delete();
    C_TNoluBE::Destroy();
    delete m_contactManager;
    m_contactManager = nullptr;
    C_TContactServer::Release(true);
    C_TBandwitdthManager::Destroy();
    C_TDataHolder::Destroy();
    delete m_saveManager;
    m_saveManager = nullptr;
    // There may be no widget: Start makes it, and Destroy also serves a controller that was never
    // started.
    if (C_TRenderer2DQtSoft::GetInstance()) {
        C_TRenderer2DQtSoft::GetInstance()->DeletePainter();
        C_TRenderer2DQtSoft::DeleteInstance();
    }
    delete m_custoManager;
    m_custoManager = nullptr;
}

void C_TMain::Destroy()
{
    C_TMain* main = Get();
    if (!main) return;
    // A controller never started (or already shut) holds only what Init made: the same
    // deletion serves, every pointer being checked.
    main->DeleteManagers();
    // DeleteManagers leaves this one and the two below alone, so they are deleted here.
    delete main->m_networkManager;  // stops and waits for its check
    main->m_networkManager = nullptr;
    delete main->m_bandwidthStatusManager;
    main->m_bandwidthStatusManager = nullptr;
    delete main->m_audioManager;
    main->m_audioManager = nullptr;
    C_TSingleton<C_TMain>::Destroy();
}

void C_TMain::Exit()
{
    // Exit stops nothing itself: it marks the configuration and passes the wish on to the window
    // or the script. Flushing is switched on because the program may end soon after.
    if (C_TLogFile* log = C_TLogFile::GetInstance()) log->SetAlwaysFlush(true);
    TLOG1(QStringLiteral("C_TMain::Exit()"));
    SetConfString(MakeConfKey(TConfOption::CLOSE_PROPERLY), QStringLiteral("1"), true);
    if (m_tableRunning) {
        // A table is left first: by the window's own dialog, or by the script.
        if (GetConfOption(TConfOption::DEV_MODE) > 0)
            SendToGUI(TGuiMessage::CORE_QUIT_TABLE, 0, QString());
        else
            TryToQuit();
    } else {
        SendToGUI(TGuiMessage::CORE_QUIT, 0, QString());
    }
}

void C_TMain::TryToQuit()
{
    if (C_TLUABridge* bridge = CurrentBridge()) bridge->TryToQuit(1);
}

void C_TMain::SetScriptPause(bool paused)
{
    // The webcam is allowed again only on a real change from paused to running. The activation
    // event and the inactivity reset further down happen on every call with false.
    if (m_scriptsPaused && !paused) {
        TLOG1(QStringLiteral("Script unpaused"));
        if (m_videoManager) m_videoManager->EnableWebcam(true);
    }
    m_scriptsPaused = paused;
    if (paused) {
        TLOG1(QStringLiteral("Script paused"));
        if (m_videoManager && m_videoManager->HasDevice(kWebcamDevice)) m_videoManager->StopDevice(kWebcamDevice);
        return;
    }
    if (m_eventManager) {
        TEvent event(TScriptEvent::AppActivated);
        m_eventManager->PostEvent(event);
    }
    // Without this, the idle time gathered before the resume would still count at the next
    // CheckInactivity.
    if (C_TInput* input = C_TInput::GetInstance()) input->ResetInactivity();
}

void C_TMain::SetUnpluggedMode(bool on)
{
    // IsOnline reads this flag, so the very next step can change between the offline and the
    // online branch.
    m_unpluggedMode = on;
    if (m_eventManager) {
        TEvent event(TScriptEvent::OnBOPluggedStatusChanged);
        event.m_value = on ? 1 : 0;
        m_eventManager->PostEvent(event);
    }
    TLOG_SIGNIFICANT(on ? QStringLiteral("UNPLUGGED MODE") : QStringLiteral("PLUGGED MODE"));
}

void C_TMain::ForceNewRender()
{
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    // There is nothing to draw into before the renderer is ready, and nothing should be drawn once
    // Stop has begun.
    if (m_stopped || !m_rendererReady || !widget) return;
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance())
        if (C_TRendererDisplay* display = view->GetDisplay()) display->Invalidate();
    widget->RequestFullRender();
    widget->ResetPartialRenderCount();
    if (m_gui) m_gui->RefreshCenterPanel();
    // Takes the step's time and not a new clock reading, since Repaint compares the mark with that
    // same time.
    m_lastFullRepaint = m_lastStepTime;
}

// A lighter form of ForceNewRender: the widget is redrawn in full, but the display is not
// invalidated, the GUI's centre panel is not refreshed and the time of the periodic repaint is not
// moved.
void C_TMain::MarkRendererDirty()
{
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (m_stopped || !m_rendererReady || !widget) return;
    widget->RequestFullRender();
    widget->ResetPartialRenderCount();
}

// Does not wait: a held mutex gives false at once. After true the caller has to call
// UnlockMainMutex, because until then each running step gives up before its frame and its repaint.
bool C_TMain::TryLockMainMutex()
{
    if (m_mainMutex.tryLock()) return true;
    TLOG_WARNING(QStringLiteral("MAIN MUTEX LOCKED !!"));
    return false;
}

void C_TMain::UnlockMainMutex()
{
    m_mainMutex.unlock();
}

// ---- small operations --------------------------------------------------------------------

void C_TMain::ShowMainWindow()
{
    if (m_gui) m_gui->AskShowFocusUI(m_maximise);
    HideSplash();
}

void C_TMain::HideSplash()
{
    if (m_splash) m_splash->hide();
}

int C_TMain::GetSessionStatus()
{
    I_TServersManager* servers = I_TServersManager::Get();
    I_TClient* first = servers ? servers->GetNetwork(TChannel::kLogical) : nullptr;
    // Answers 2 when there is no servers manager or no client on the logical channel.
    return first ? first->GetStatusValue() : 2;
}

void C_TMain::LogHighMemoryMode()
{
    TLOG_SIGNIFICANT(QStringLiteral("Entering High Memory mode (too much loaded textures)"));
}

void C_TMain::ExitApplication(int code)
{
    // std::exit does not return and goes through neither Stop nor DeleteComponents, so the line
    // below has to be flushed as it is written.
    if (C_TLogFile* log = C_TLogFile::GetInstance()) log->SetAlwaysFlush(true);
    TLOG1(QStringLiteral("exiting application with code ") + QString::number(code));
    std::exit(code);
}

bool C_TMain::IsInPackageDev(const QString& name)
{
    // Both options have to be on and the name has to match: with "Chess" configured, "Main" is
    // refused even in developer mode.
    if (GetConfOption(TConfOption::DEV_MODE) == 0 || GetConfOption(TConfOption::PACKAGE_CUSTOM) == 0) return false;
    if (GetConfString(QStringLiteral("CurrentPackagECustom")) != name) return false;
    // Only the developer's own rooms (kind 0) run a package from the developer folder.
    if (!m_room) return false;
    const s_TRoomInfo& room = m_room->GetRoomInfo();
    // The kind alone is not enough: room information without an id describes no room, whatever its
    // kind says.
    return !room.m_roomId.isEmpty() && room.m_kind == 0;
}

void C_TMain::SetPackageVersion(const QString& name, const QString& version)
{
    TTRACE(QStringLiteral("C_TMain::SetPackageVersion(%1,%2)").arg(name, version));
    // Stored before the message goes out, because the message carries no text and the new version
    // has to be readable by then. "Main" and "1.4" give "Main v1.4".
    m_packageVersionText = name + QStringLiteral(" v") + version;
    SendToGUI(TGuiMessage::CORE_VERSION_CHANGED, 0, QString());
    if (C_TNoluBE* backEnd = C_TNoluBE::Get())
        backEnd->LogInfo(QStringLiteral("VERSION_PACKAGE"), m_packageVersionText, true);
}

void C_TMain::SetLibrariesVersion(const QString& version)
{
    TTRACE(QStringLiteral("C_TMain::SetLibrariesVersion(%1)").arg(version));
    m_librariesVersionText = QStringLiteral("TLibraries v") + version;
    SendToGUI(TGuiMessage::CORE_VERSION_CHANGED, 0, QString());
    // Each package load reads the libraries again; the back end hears of a version once.
    if (version == m_lastReportedLibrariesVersion) return;
    if (C_TNoluBE* backEnd = C_TNoluBE::Get())
        backEnd->LogInfo(QStringLiteral("VERSION_LIBRARIES"), QStringLiteral("v") + version, true);
    m_lastReportedLibrariesVersion = version;
}

// ---- core-to-GUI messages ----------------------------------------------------------------

void C_TMain::SendToGUI(qint32 code, qint64 value, const QString& text)
{
    // The window's receiving stage is GUI-thread code: a message from another thread makes
    // the same call there, in the order sent, on the controller that exists by then.
    if (!IsGuiThread()) {
        PostToGuiThread([code, value, text] {
            if (C_TMain* main = Get()) main->SendToGUI(code, value, text);
        });
        return;
    }
    // Before AttachGUI and after DetachGUI there is no receiver, and the message is dropped rather
    // than kept.
    if (m_gui) m_gui->MessageFromCore(code, value, text);
}

void C_TMain::SendToGUIAsynch(qint32 code, const QString& text)
{
    // Changes to the GUI thread in the same way as SendToGUI; there the message takes the window's
    // asynchronous entry, with the value fixed at 0.
    if (!IsGuiThread()) {
        PostToGuiThread([code, text] {
            if (C_TMain* main = Get()) main->SendToGUIAsynch(code, text);
        });
        return;
    }
    if (m_gui) m_gui->MessageFromCoreForceAsynch(code, 0, text);
}

void C_TMain::SaveScreenshotToGUI(qint32 action, const QPixmap& pixmap)
{
    // Unlike the two senders above, this makes no change of thread, so it belongs on the GUI
    // thread, where Qt wants pixmaps handled anyway.
    if (m_gui) m_gui->SaveScreenshot(action, pixmap);
}

void C_TMain::SetProgress(int percent)
{
    // Going from 40 to 43 sends 40, 41 and 42 and then stores 43, which is sent as the first value
    // of the next rise. A lower percentage sends nothing and just moves the starting point back.
    // Since processEvents runs other GUI code in the middle of the loop, callers have to expect
    // changes to the controller's state on return.
    for (int v = m_progress; v < percent; ++v) {
        SendToGUI(TGuiMessage::CORE_LOADING_PROGRESS, v, QString());
        // Lets the window paint each step of the bar.
        QCoreApplication::processEvents();
        C_TClock::SleepMs(1);
    }
    m_progress = percent;
}

void C_TMain::SetMaintenanceMode(bool on)
{
    // Maintenance over: check for an application upgrade within seconds, not after 15 min.
    if (m_maintenance && !on) m_upgradeCheckCountdown = (std::rand() % 900) * 10;
    // Assigned after the test above, which needs the old value to recognise the end of
    // maintenance.
    m_maintenance = on;
    // Draws 0 to 899 s, which UpdateOffline counts down. The spread keeps many clients from coming
    // back to the servers at the same moment.
    m_maintenanceCountdown = (std::rand() % 900) * 1000;
    SendToGUI(TGuiMessage::CORE_MAINTENANCE, on ? 1 : 0, QString());
}

// ---- values handed over from the command line or a second start --------------------------

void C_TMain::SetLinkToJoin(const QString& link, const QString& password)
{
    TLOG1(QStringLiteral("C_TMain::SetLinkToJoin > ") + link);
    const qint64 now = C_TClock::WallMs();
    if (m_inTable) {
        // The mark below moves on with every call, so links arriving less than a second apart give
        // one message: calls at 0, 600 and 1200 ms tell the user once.
        if (now - m_lastLinkInTableMs > 1000) SendToGUI(TGuiMessage::CORE_ALREADY_IN_ROOM, 0, QString());
        m_lastLinkInTableMs = now;
        return;
    }
    // Only stored here, for a later join. A newer link replaces one that still waits, and a
    // waiting meeting request text is dropped.
    m_pendingLink = link;
    m_joinPassword = password;
    m_meetingRequestText.clear();
}

void C_TMain::SetPrivatePackage(const QString& name)
{
    TLOG1(QStringLiteral("C_TMain::SetPrivatePackage > ") + name);
    m_meetingRequestPackage = name;
}

void C_TMain::SetArgsSaveToLoad(const QString& path)
{
    TLOG1(QStringLiteral("SetArgsSaveToLoad > ") + path);
    // The comparison is case-sensitive, so "table.NLSO" is refused just as an empty path is.
    if (path.isEmpty() || !path.endsWith(QLatin1String(".nlso"))) return;
    m_pendingProjectPath = path;
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    // The path is also left in a file as UTF-8, truncated first so that no tail of a longer
    // earlier path remains. If the file cannot be opened, the path in memory still stands.
    QFile lock(paths->GetUserDataFolder() + QStringLiteral("toLoad.lock"));
    if (!lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    lock.write(path.toUtf8());
}

void C_TMain::LogUI(const QString& text)
{
    // The prefix tells the window's lines apart from the controller's own in the shared log.
    TLOG1(QStringLiteral("UI ") + text);
}

void C_TMain::SetAuthToken(const QString& token)
{
    // A hand-over can arrive after the back-end client was deleted at shutdown.
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    backEnd->SetAuthToken(token);
}
