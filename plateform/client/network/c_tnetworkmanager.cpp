/*
 * Decides whether the back end can be reached and tells the window and the scripts. A network
 * thread sleeps until DoReCheck wakes it; CheckAll then looks for an interface, runs the helper
 * program, pings over HTTPS and sets the flags that FlagsComplete joins. An incomplete result
 * emits NetWorkOffline, which arms a one-shot timer that wakes the thread again, and a repeating
 * timer does the same while access is missing. Stop must cancel the probes and end the thread
 * before the objects a check uses are deleted. The failed-port functions keep a numbered list in
 * the option store.
 */
#include "c_tnetworkmanager.h"

#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tdeploymentsettings.h"
#include "c_teventmanager.h"
#include "c_thttp.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tnetworkhelper.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tproxymanager.h"
#include "i_taccesscheck.h"
#include "tapihostpool.h"
#include "tconfoptions.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "thandoverproxytype.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QSettings>

namespace {
// Null in the program.
std::atomic<I_TAccessCheck*> g_accessCheck{nullptr};

// One helper-program run at a time, with the hand-over keys it reads.
QMutex g_helperMutex;

// The started manager, stopped when the application object goes, so that no check still runs
// on Qt's objects then.
std::atomic<C_TNetworkManager*> g_started{nullptr};
// The exchange takes the pointer out, so if the routine was registered twice, by one manager and
// later by its successor, the second run finds null and does nothing.
void StopAtExit()
{
    if (C_TNetworkManager* network = g_started.exchange(nullptr)) network->Stop();
}

// Guards the failing-port record in the option store (the count, NB_FAILED_PORT, and the
// "FailingPort<n>" keys it numbers): connections add to it from their own threads, so a
// count and the key it numbers change together. Taken before the store's own lock.
QMutex g_failedPortsMutex;

// Numbering starts at 1: a count of 2 means the keys FailingPort1 and FailingPort2.
QString FailingPortKey(int index)
{
    return QStringLiteral("FailingPort") + QString::number(index);
}

// g_failedPortsMutex held. The count is stored at once, so that the next failure numbers
// after it; the option's side effects run on the GUI thread, as every option's do.
void StoreFailedPortCount(C_TMain* main, int count, bool save)
{
    if (IsGuiThread()) {
        main->SetConfOption(TConfOption::NB_FAILED_PORT, count, save);
        return;
    }
    // Off the GUI thread only the stored text changes now; the next FailedPortCount reads it,
    // while the option's side effects wait for the posted call.
    main->SetConfString(MakeConfKey(TConfOption::NB_FAILED_PORT), QString::number(count), save);
    PostToGuiThread([] {
        // The caller's lock is gone when this runs, so it is taken anew. The count is read again
        // instead of captured, as another failure or a reset may have changed it since; a captured
        // value would bring the old count back.
        QMutexLocker lock(&g_failedPortsMutex);
        if (C_TMain* main = C_TMain::Get())
            main->SetConfOption(TConfOption::NB_FAILED_PORT,
                                static_cast<int>(main->GetConfOption(TConfOption::NB_FAILED_PORT)));
    });
}

// g_failedPortsMutex held. A count beyond the number of ports is a damaged store: it reads
// as 0, so that no loop runs four billion times.
int FailedPortCount(C_TMain* main)
{
    // The option is read as unsigned: a stored count that comes back as 4294967295 fails the range
    // test and gives 0, while 65535 still passes.
    const quint32 count = main->GetConfOption(TConfOption::NB_FAILED_PORT);
    if (count <= 65535) return static_cast<int>(count);
    TLOG_WARNING(QStringLiteral("C_TNetworkManager::GetFailedPorts() > NB_FAILED_PORT out of range: ")
                 + QString::number(count));
    return 0;
}

// g_failedPortsMutex held.
QList<quint16> ReadFailedPorts(C_TMain* main)
{
    QList<quint16> ports;
    const int count = FailedPortCount(main);
    for (int i = 1; i <= count; ++i) {
        const QString text = main->GetConfString(FailingPortKey(i));
        bool ok = false;
        const uint port = text.toUInt(&ok);
        // A missing key reads as text that is no number and is skipped like a damaged one, so a
        // gap in the numbering does not hide the ports after it.
        if (!ok || port == 0 || port > 65535) {
            TLOG1(QStringLiteral("C_TNetworkManager::GetFailedPorts() > ") + FailingPortKey(i)
                  + QStringLiteral(" is not a port: ") + text);
            continue;
        }
        // Duplicates are dropped and bad entries skipped, so the list can be shorter than the
        // stored count. The count, not the list's size, numbers the keys.
        if (!ports.contains(static_cast<quint16>(port))) ports.append(static_cast<quint16>(port));
    }
    return ports;
}
}  // namespace

C_TNetworkManager::C_TNetworkManager(QObject* parent)
    : QThread(parent)
{
    const S_TNetworkConfiguration configuration = C_TNetworkHelper::Configurations()->DefaultConfiguration();
    TLOG_SIGNIFICANT(QStringLiteral("<NETWORK> C_TNetworkManager() > default configuration is ") + configuration.m_name
                     + QStringLiteral(" BearerType ") + configuration.m_bearerTypeName + QStringLiteral(" purpose ")
                     + S_TNetworkConfiguration::PurposeText(configuration.m_purpose));
    // Runs on the constructing thread, so an interface is already looked for before Start is
    // called.
    FindNetworkConfiguration();
}

C_TNetworkManager::~C_TNetworkManager()
{
    TTRACE(QStringLiteral("C_TNetworkManager::~C_TNetworkManager"));
    C_TNetworkManager* self = this;
    // Withdraws this manager from the exit routine, which would otherwise call Stop on a deleted
    // object. The compare leaves the entry alone if another manager has registered since.
    g_started.compare_exchange_strong(self, nullptr);
    Stop();
    // Destroying a running QThread aborts the process; the thread's waits all end on the
    // cancel flag, so this wait is short.
    if (isRunning()) wait();
}

bool C_TNetworkManager::StopRequested() const
{
    // The own flag comes first, as it also holds when there is no controller left to ask.
    if (m_cancelled.load()) return true;
    C_TMain* main = C_TMain::Get();
    return main && (main->IsStopRequested() || main->IsStopped());
}

// ---- start, the thread and stop ----------------------------------------------------------

void C_TNetworkManager::Start()
{
    TTRACE(QStringLiteral("C_TNetworkManager::Start"));
    const S_TLimits limits = GetLimits();
    // Stop leaves this flag set; clearing it lets a stopped manager start again, otherwise
    // CheckAll would return at once and run() would cancel its new probes.
    m_cancelled = false;
    m_running = true;
    m_recheckTimer.setInterval(limits.m_recheckMs);
    m_recheckTimer.setSingleShot(true);
    m_onlineTimer.setInterval(limits.m_onlineCheckMs);
    connect(&m_recheckTimer, &QTimer::timeout, this, &C_TNetworkManager::DoReCheck, Qt::UniqueConnection);
    connect(&m_onlineTimer, &QTimer::timeout, this, &C_TNetworkManager::OnlineCheck, Qt::UniqueConnection);
    // The object lives on the GUI thread: an emission from the network thread reaches the
    // slot through the GUI thread's event loop.
    connect(this, &C_TNetworkManager::NetWorkOffline, this, &C_TNetworkManager::WaitForRecheck, Qt::UniqueConnection);
    // This check runs on the caller's thread, where PingHttps has no probe and answers false. It
    // therefore ends with NetWorkOffline, and the one-shot timer hands the next check to the
    // network thread.
    if (!HasFullAccess()) CheckAll();
    m_onlineTimer.start();
    if (!isRunning()) start(QThread::InheritPriority);
    // Registered only if no manager was entered before: a second Start of the same manager gets
    // its own pointer back and adds no second routine.
    if (!g_started.exchange(this)) qAddPostRoutine(StopAtExit);
}

void C_TNetworkManager::run()
{
    // Created here and not in the constructor, so that the probes are built, used and deleted on
    // the network thread.
    auto* probe1 = new C_THttp();
    auto* probe2 = new C_THttp();
    {
        C_TMutexLocker lock(&m_mutex);
        m_probe1 = probe1;
        m_probe2 = probe2;
        // A Stop that came before the probes were published had nothing to cancel, so its
        // cancellation is applied here.
        if (m_cancelled) {
            probe1->Cancel();
            probe2->Cancel();
        }
    }
    for (;;) {
        if (!m_running) break;
        {
            // The condition is tested under the mutex that DoReCheck and Stop hold when they
            // change it, so a wake-up cannot fall between the test and the wait. The loop also
            // covers wake-ups without a cause.
            C_TMutexLocker lock(&m_mutex);
            while (m_running && !m_wakePending) m_mutex.Wait(m_wakeUp);
        }
        if (!m_running) break;
        CheckAll();
        // A wake-up during the check is lost: the re-check-again flag stands for it.
        C_TMutexLocker lock(&m_mutex);
        m_wakePending = false;
    }
    {
        // The pointers are cleared under the lock before the deletes, so that Stop cannot cancel a
        // probe that no longer exists.
        C_TMutexLocker lock(&m_mutex);
        m_probe1 = nullptr;
        m_probe2 = nullptr;
    }
    delete probe1;
    delete probe2;
}

// Cuts the signals first so that nothing arms a timer or starts a check again, then cancels the
// probes and wakes the thread, and last waits for it within a limit. The destructor calls it
// again, which finds nothing more to undo.
void C_TNetworkManager::Stop()
{
    TTRACE(QStringLiteral("C_TNetworkManager::Stop"));
    disconnect(this, nullptr, nullptr, nullptr);
    m_recheckTimer.disconnect();
    m_onlineTimer.disconnect();
    // A QTimer may be stopped only from its own thread. Called from elsewhere, the timers may run
    // on, but their timeouts are already disconnected.
    if (m_recheckTimer.thread() == QThread::currentThread()) {
        m_recheckTimer.stop();
        m_onlineTimer.stop();
    }
    {
        C_TMutexLocker lock(&m_mutex);
        m_cancelled = true;
        if (m_probe1) m_probe1->Cancel();
        if (m_probe2) m_probe2->Cancel();
        m_running = false;
        m_wakeUp.notify_all();
    }
    // Everything the check uses is deleted right after the controller's stop.
    if (isRunning() && currentThread() != this) {
        // The network thread skips this wait, as it would be waiting for its own end. A negative
        // limit becomes 0 below, since converted to unsigned it would turn into a very long wait.
        const int waitMs = GetLimits().m_stopWaitMs;
        if (!wait(static_cast<unsigned long>(qMax(0, waitMs))))
            TLOG_ERROR(QStringLiteral("C_TNetworkManager::Stop() > the network thread did not end within ")
                       + QString::number(waitMs) + QStringLiteral(" ms"));
    }
}

// ---- slots -------------------------------------------------------------------------------

void C_TNetworkManager::DoReCheck()
{
    TLOG1(QStringLiteral("C_TNetworkManager::DoReCheck() - Wake up the thread"));
    C_TMutexLocker lock(&m_mutex);
    // The flag stays set even if the thread is not waiting yet, so a request made before its first
    // wait still starts a check.
    m_wakePending = true;
    m_wakeUp.notify_all();
}

void C_TNetworkManager::WaitForRecheck()
{
    TLOG1(QStringLiteral("C_TNetworkManager::WaitForRecheck() Next check in 5 sec"));
    // Starting a running timer restarts it, so several offline signals in a row lead to one
    // re-check, counted from the last of them.
    m_recheckTimer.start();
}

// Wakes the thread even if no one-shot timer is armed, so a missing access keeps being checked.
// With full access it costs nothing.
void C_TNetworkManager::OnlineCheck()
{
    if (!HasFullAccess()) DoReCheck();
}

// From now on FindNetworkConfiguration skips the slow update, until ReCheckNow clears the flag.
void C_TNetworkManager::updateComplete()
{
    m_interfacesListed = true;
}

// ---- the check ---------------------------------------------------------------------------

bool C_TNetworkManager::HasFullAccess() const
{
    // An installed check gets the flags' own answer and may replace it. CheckAll and the
    // statistics read FlagsComplete directly and so keep to the measured state.
    I_TAccessCheck* check = g_accessCheck.load(std::memory_order_acquire);
    return check ? check->HasFullAccess(FlagsComplete()) : FlagsComplete();
}

void C_TNetworkManager::SetAccessCheck(I_TAccessCheck* check)
{
    g_accessCheck.store(check, std::memory_order_release);
}

// m_guiFlag5 is left out: it is only shown in the window and does not decide about access.
bool C_TNetworkManager::FlagsComplete() const
{
    return m_interfaceFound && m_access2 && m_httpsReachable && m_access4;
}

void C_TNetworkManager::CheckAll()
{
    C_TMain* main = C_TMain::Get();
    if (!main || StopRequested()) return;

    // Set at the end of an earlier check. The password known to the client goes into the option
    // store, where AutoLogin reads it, before the window is told that a restart is needed.
    if (m_restartWanted) {
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        const QString password = backEnd ? backEnd->GetPassword() : QString();
        if (!password.isEmpty()) main->SetConfString(QStringLiteral("Pswd"), password, true);
        main->SendToGUIAsynch(TGuiMessage::CORE_RESTART_NEEDED, QString());
    }

    // While this is set, ReCheckNow asks for another check through m_recheckAgain, because run()
    // clears the wake-up that arrives during this one.
    m_checkRunning = true;
    TLOG1(QStringLiteral("<NETWORK> 1 - Enter C_TNetworkManager::CheckAll()"));
    FindNetworkConfiguration();
    if (m_interfaceFound) {
        // Applying a proxy runs the same helper check inside the proxy manager.
        C_TProxyManager* proxies = main->GetProxyManager();
        if (!proxies || !proxies->ApplyProxy()) CheckHttpsAccessFromAnyThread();
    }

    TLOG1(QStringLiteral("<NETWORK> 2 - MakeSimpleTest()"));
    MakeSimpleTest();

    TLOG1(QStringLiteral("<NETWORK> 3 - CalculateOfflineStatistics()"));
    CalculateOfflineStatistics();
    if (StopRequested()) return;  // check running stays set

    if (FlagsComplete()) {
        TLOG1(QStringLiteral("<NETWORK> 4 - GoOnline()"));
        // The next request starts on a fresh connection.
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->RetireHttp();
        // With 2 offline periods, 40 checks, a last outage of 3000 ms and 12000 ms in total, the
        // text is "2 times / 40 check - 3 s - 12 total s".
        const QString text = QString::number(m_offlinePeriods) + QStringLiteral(" times / ")
                             + QString::number(m_checksWhileOnline) + QStringLiteral(" check - ")
                             + QString::number(m_lastOfflineMs / 1000) + QStringLiteral(" s - ")
                             + QString::number(m_totalOfflineMs / 1000) + QStringLiteral(" total s");
        main->SetPendingLog(QStringLiteral("END_OFFLINE"), text);
    } else {
        TLOG1(QStringLiteral("<NETWORK> 4 - EventForNextTest()"));
        emit NetWorkOffline();
    }

    TLOG1(QStringLiteral("<NETWORK> 5 - NotifyUI()"));
    NotifyUI();
    if (m_recheckAgain) emit NetWorkOffline();
    // The helper program gets through where this process's own ping does not: the network is
    // usable, so the next check asks for a restart.
    if (!m_httpsReachable && m_helperOK) m_restartWanted = true;
    m_recheckAgain = false;
    m_checkRunning = false;
    ++m_finishedChecks;
}

// Counts on changes of state. A check that fails while online notes the time, and the first
// complete check after it closes the period: offline at 10000 ms and complete at 13000 ms adds
// 3000 to the total and 1 to the periods. Failed checks in between change nothing.
void C_TNetworkManager::CalculateOfflineStatistics()
{
    const bool full = FlagsComplete();
    if (m_online) {
        ++m_checksWhileOnline;
        if (!full) {
            m_offlineSinceMs = C_TClock::MonotonicMs();
            m_online = false;
        }
    }
    if (!m_online && full) {
        // A negative difference counts as 0; converted to unsigned it would become a huge duration
        // and spoil the total and the longest period.
        const qint64 elapsed = C_TClock::MonotonicMs() - m_offlineSinceMs;
        const quint64 d = elapsed > 0 ? static_cast<quint64>(elapsed) : 0;
        m_lastOfflineMs = d;
        m_totalOfflineMs += d;
        if (d > m_longestOfflineMs) m_longestOfflineMs = d;
        ++m_offlinePeriods;
        m_online = true;
    }
}

void C_TNetworkManager::MakeSimpleTest()
{
    {
        // Dropping the cached connections makes the ping open a new one, so it tests the network
        // as it is now and not a connection from before a change.
        C_TMutexLocker lock(&m_mutex);
        for (C_THttp* probe : {m_probe1, m_probe2}) {
            if (!probe) continue;
            probe->clearConnectionCache();
            probe->clearAccessCache();
        }
    }
    // Read once, because ReCheckNow can clear m_interfaceFound during the ping; the three flags
    // copied from it then still agree. Only the interface and the ping are really measured here.
    const bool found = m_interfaceFound;
    m_access2 = found;
    m_httpsReachable = PingHttps();
    m_access4 = found;
    m_guiFlag5 = found;
    TLOG_SIGNIFICANT(QStringLiteral("<NETWORK> C_TNetworkManager::CheckAll() ") + QStringLiteral("Network: ")
                     + (found ? QStringLiteral("Yes") : QStringLiteral("No")) + QStringLiteral(" - Https: ")
                     + (m_httpsReachable ? QStringLiteral("Yes") : QStringLiteral("No")));
}

bool C_TNetworkManager::PingHttps()
{
    // The probes belong to the network thread; a check run elsewhere has none.
    C_THttp* probe = nullptr;
    {
        // The lock covers only the copy of the pointer. Held during the download, it would keep
        // Stop from reaching Cancel. The pointer stays valid, as only this same thread deletes the
        // probe.
        C_TMutexLocker lock(&m_mutex);
        probe = m_probe2;
    }
    if (!probe || QThread::currentThread() != this) return false;
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString file = (paths ? paths->GetCacheFolder() : QDir::tempPath() + QLatin1Char('/')) + QStringLiteral("ping");
    return probe->DownloadFile(QStringLiteral("https://") + GetApiPingUrl(), file, false, GetLimits().m_probeTimeoutMs,
                               true)
           == 0;
}

bool C_TNetworkManager::CheckHttpsAccessFromAnyThread()
{
    // The keys, the run and the flag form one unit: a second caller's program would read
    // the keys of the first and answer for the other proxy.
    QMutexLocker unit(&g_helperMutex);
    // Tested after the lock, since waiting for another caller's helper run can take long enough
    // for a stop to arrive.
    if (StopRequested()) return false;
    C_TMain* main = C_TMain::Get();

    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    // A proxy that is neither HTTP nor SOCKS5 keeps this type; host, user and password are then
    // written empty and the port as 0, so no values of an earlier proxy remain.
    int type = THandOverProxyType::kNone;
    if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy)
        type = THandOverProxyType::kHttp;
    else if (proxy.type() == QNetworkProxy::Socks5Proxy)
        type = THandOverProxyType::kSocks5;
    C_TLogFile* log = C_TLogFile::GetInstance();
    {
        QSettings store(QStringLiteral("Qellan"), QStringLiteral("NoluNetwork"));
        store.setValue(QStringLiteral("ProxyEnable"), main && main->GetConfOption(TConfOption::PROXY_ENABLE) == 1);
        store.setValue(QStringLiteral("ProxyType"), type);
        store.setValue(QStringLiteral("ProxyHost"), type ? proxy.hostName() : QString());
        store.setValue(QStringLiteral("ProxyUser"), type ? proxy.user() : QString());
        store.setValue(QStringLiteral("ProxyPort"), type ? QString::number(proxy.port()) : QStringLiteral("0"));
        store.setValue(QStringLiteral("ProxyPwd"), type ? proxy.password().toUtf8().toBase64().toHex() : QByteArray());
        store.setValue(QStringLiteral("PingUrl"), QStringLiteral("https://") + GetApiPingUrl());
        store.setValue(QStringLiteral("CaFile"), C_TDeploymentSettings::GetExtraCaFile());
        store.setValue(QStringLiteral("LogFile"),
                       log ? log->GetLogFolder() + QStringLiteral("NoluNetwork.txt") : QString());
        // The helper is a separate program that reads these keys, so they must be written out
        // before it starts.
        store.sync();
        // The password is only encoded: the store is the owner's alone.
        const QString path = store.fileName();
        QFile::setPermissions(QFileInfo(path).absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    TLOG1(QStringLiteral("Calling NoluNetwork.exe"));
    const C_TNetworkHelper::S_TRunResult run =
        C_TNetworkHelper::RunHelper(GetLimits().m_helperTimeoutMs, [this] { return StopRequested(); });
    // A helper that neither ended nor was killed also comes here and counts as not ok; only a
    // killed one takes the error path below.
    if (run.m_ended || !run.m_killed) {
        const bool ok = run.m_ended && run.m_exitCode == 0;
        m_helperOK = ok;
        TLOG1(QStringLiteral("C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe return ")
              + QString::number(run.m_exitCode) + QStringLiteral(" = network ")
              + (ok ? QStringLiteral("ok") : QStringLiteral("KO")));
        return ok;
    }
    m_helperOK = false;
    TLOG_ERROR(
        QStringLiteral("C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe doesn't terminate properly"));
    return false;
}

// An update that fails or times out is not final: the interfaces known so far are ranked anyway,
// and m_interfacesListed stays false, so the next check tries the update again.
void C_TNetworkManager::FindNetworkConfiguration()
{
    I_TNetworkConfigurations* configurations = C_TNetworkHelper::Configurations();
    if (!m_interfacesListed) {
        const int limit = GetLimits().m_updateTimeoutMs;
        if (configurations->UpdateConfigurations(limit, [this] { return StopRequested(); }))
            updateComplete();
        else if (!StopRequested())
            TLOG_WARNING(QStringLiteral("C_TNetworkManager::FindNetworkConfiguration() > the configuration update did "
                                        "not complete within ")
                         + QString::number(limit) + QStringLiteral(" ms"));
    }
    const QList<S_TNetworkConfiguration> active = configurations->ActiveConfigurations();
    if (active.isEmpty()) {
        TLOG_SIGNIFICANT(
            QStringLiteral("<NETWORK> C_TNetworkManager::FindNetworkConfiguration() > No network interface connected found."));
        m_interfaceFound = true;
        return;
    }
    const int chosen = RankConfigurations(active);
    if (chosen >= 0)
        UseNetworkConf(active.at(chosen));
    else
        TLOG_WARNING(QStringLiteral("C_TNetworkManager::FindNetworkConfiguration() > No InternetAccessPoint found."));
}

// The chosen configuration is only logged and noted as found; no connection is bound to it.
void C_TNetworkManager::UseNetworkConf(const S_TNetworkConfiguration& configuration)
{
    TLOG_SIGNIFICANT(QStringLiteral("<NETWORK> C_TNetworkManager::UseNetworkConf() > use ") + configuration.m_name
                     + QStringLiteral(" BearerType ") + configuration.m_bearerTypeName + QStringLiteral(" purpose ")
                     + S_TNetworkConfiguration::PurposeText(configuration.m_purpose));
    m_interfaceFound = true;
}

// Returns the index of the preferred configuration in the list, or -1 if none qualifies. Entries
// are sorted into lists by purpose and bearer, and the first list in the fixed order that is not
// empty gives its first entry.
int C_TNetworkManager::RankConfigurations(const QList<S_TNetworkConfiguration>& active)
{
    using C = S_TNetworkConfiguration;
    // The bearer value is the array index, so kOther has to stay the highest bearer.
    constexpr int kBearers = C::kOther + 1;
    QList<int> privateLists[kBearers];
    QList<int> otherLists[kBearers];
    for (int i = 0; i < active.size(); ++i) {
        const C& c = active.at(i);
        const QString name = c.m_name.toLower();
        if (name.contains(QLatin1String("vmware")) || name.contains(QLatin1String("virtual"))) continue;
        if (!c.m_internetAccessPoint) continue;
        if (c.m_purpose == C::kPrivate) {
            // A private Ethernet connection beats all the others, so the search ends here, and the
            // order below needs no entry for it.
            if (c.m_bearer == C::kEthernet) return i;
            privateLists[c.m_bearer].append(i);
        } else if (c.m_purpose == C::kPublic) {
            // Public entries go in front of those of other purposes, a later one before an earlier
            // one: unknown at index 1, then public at 2 and 4 on the same bearer give 4, 2, 1.
            otherLists[c.m_bearer].prepend(i);
        } else {
            otherLists[c.m_bearer].append(i);
        }
    }
    // Bearer and purpose are weighed together: a private WLAN comes before a public 4G, but a
    // public Ethernet comes before both.
    const QList<int>* order[] = {&otherLists[C::kEthernet], &privateLists[C::k4G],  &privateLists[C::kWLAN],
                                 &privateLists[C::k3G],     &otherLists[C::k4G],    &otherLists[C::kWLAN],
                                 &otherLists[C::k3G],       &privateLists[C::k2G],  &otherLists[C::k2G],
                                 &privateLists[C::kOther],  &otherLists[C::kOther]};
    for (const QList<int>* list : order)
        if (!list->isEmpty()) return list->first();
    return -1;
}

// ---- the state as others see and set it --------------------------------------------------

void C_TNetworkManager::NotifyUI()
{
    // Before Start and after Stop neither the window nor the scripts are told.
    if (!m_running) return;
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The order of the fields is what the receiver reads them by. When only the ping failed, the
    // values are 1, 1, 0, 1, 1.
    const QString text = QStringList{flag(m_interfaceFound), flag(m_access2), flag(m_httpsReachable), flag(m_access4),
                                     flag(m_guiFlag5)}
                             .join(TGuiMessage::kFieldSeparator);
    main->SendToGUI(TGuiMessage::CORE_NETWORK_STATE, 0, text);
    if (C_TEventManager* events = main->GetEventManager()) {
        TEvent event(TScriptEvent::OnOnlineStatusChanged);
        event.m_value = HasFullAccess() ? 1 : 0;
        events->PostEvent(event);
    }
}

// Clears the results first, so that FlagsComplete is false until a new check has finished, shows
// this in the window, and then wakes the thread. Clearing m_interfacesListed makes that check list
// the interfaces again.
void C_TNetworkManager::ReCheckNow()
{
    TTRACE(QStringLiteral("C_TNetworkManager::ReCheckNow"));
    m_interfaceFound = false;
    m_access2 = false;
    m_httpsReachable = false;
    m_access4 = false;
    m_guiFlag5 = false;
    m_interfacesListed = false;
    if (m_checkRunning) m_recheckAgain = true;
    NotifyUI();
    DoReCheck();
}

// Sets the flags without measuring anything. They stand until the next check writes its own
// results; while access counts as full, OnlineCheck does not ask for one.
void C_TNetworkManager::ResetOK()
{
    TLOG1(QStringLiteral("C_TNetworkManager::ResetOK() - stop checking connection"));
    m_interfaceFound = true;
    m_access2 = true;
    m_httpsReachable = true;
    m_access4 = true;
    m_guiFlag5 = true;
    NotifyUI();
}

// Returns a copy, so callers work with one consistent set and hold no lock during long waits. The
// two timer intervals are read only in Start; the other limits are read at each use.
C_TNetworkManager::S_TLimits C_TNetworkManager::GetLimits() const
{
    QMutexLocker lock(&m_limitsMutex);
    return m_limits;
}

void C_TNetworkManager::SetProbeTimeoutMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_probeTimeoutMs = ms;
}

void C_TNetworkManager::SetHelperTimeoutMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_helperTimeoutMs = ms;
}

void C_TNetworkManager::SetUpdateTimeoutMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_updateTimeoutMs = ms;
}

void C_TNetworkManager::SetStopWaitMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_stopWaitMs = ms;
}

// ---- failed ports ------------------------------------------------------------------------

QList<quint16> C_TNetworkManager::GetFailedPorts()
{
    C_TMain* main = C_TMain::Get();
    if (!main) return QList<quint16>();
    QMutexLocker lock(&g_failedPortsMutex);
    return ReadFailedPorts(main);
}

void C_TNetworkManager::AddFailedPort(quint16 port)
{
    // Kept across runs only while the helper program reaches the back end: then the port, not
    // the whole network, is what failed. The program runs on the caller's thread.
    C_TMain* main = C_TMain::Get();
    // The helper run can take up to its time limit, so it comes before the port lock; readers of
    // the list are not held up meanwhile.
    if (!main || !CheckHttpsAccessFromAnyThread()) return;
    // The read, the append and the count together: two ports failing at once keep both.
    QMutexLocker lock(&g_failedPortsMutex);
    if (ReadFailedPorts(main).contains(port)) return;
    // Numbered from the stored count, not from the list: with a count of 3 and a damaged second
    // entry the list holds 2 ports, and 2 + 1 would overwrite FailingPort3. The new key is
    // FailingPort4.
    const int count = FailedPortCount(main) + 1;
    // The port is written before the count, so the count does not yet include a key without a
    // value.
    main->SetConfString(FailingPortKey(count), QString::number(port));
    StoreFailedPortCount(main, count, true);
}

void C_TNetworkManager::ResetFailedPorts()
{
    TLOG1(QStringLiteral("<NETWORK> C_TNetworkManager::ResetFailedPorts()"));
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    QMutexLocker lock(&g_failedPortsMutex);
    // Read before it is set to 0, as it is the only record of which numbered keys exist.
    const int count = FailedPortCount(main);
    for (int i = 1; i <= count; ++i)
        if (main->HasConf(FailingPortKey(i))) main->RemoveConf(FailingPortKey(i));
    StoreFailedPortCount(main, 0, true);
}
