// The network-state thread against the fake back end and the helper program (the real one
// unless a case scripts another), and its pure parts alone. The stop's end of the program is
// in test_c_tnetworkmanager_stop.cpp.
#include "c_tbackendclientfixture.h"
#include "c_teventmanager.h"
#include "c_thttp.h"
#include "c_tnetworkhelper.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "c_tpathmanager.h"
#include "c_tscriptedhelperprogram.h"
#include "c_ttestclock.h"
#include "tapihostpool.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSettings>

#include <thread>

namespace {
using S_TConf = S_TNetworkConfiguration;

// The text of a CORE_NETWORK_STATE message: five 0/1 fields joined by "#|:|~". The tests compare
// the whole string, so a changed separator, field count or field order breaks each of them. Mixed
// states are written out where they are expected.
const QString kAllUp = QStringLiteral("1#|:|~1#|:|~1#|:|~1#|:|~1");
const QString kAllDown = QStringLiteral("0#|:|~0#|:|~0#|:|~0#|:|~0");

// "LEVEL text" of each log line.
QStringList LevelAndText(const QStringList& lines)
{
    // An optional "[digits] " prefix, a date, a time with milliseconds, the level in angle
    // brackets, then the text up to the closing CR LF. Only the first bracketed word is the level:
    // "<SIGNIFICANT> <NETWORK> abc" gives "SIGNIFICANT <NETWORK> abc", so the expected lines below
    // keep their <NETWORK> tag.
    static const QRegularExpression format(QStringLiteral(
        "^(?:\\[\\d+\\] )?\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} <([A-Z0-9]+)> (.*)\\r\\n$"));
    QStringList out;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = format.match(line);
        // A line of another form is passed on whole, so it still shows up in a failure message
        // instead of vanishing.
        out << (match.hasMatch() ? match.captured(1) + QLatin1Char(' ') + match.captured(2) : line);
    }
    return out;
}

// The list a check reads, given by the test.
class C_TListedConfigurations final : public I_TNetworkConfigurations
{
public:
    S_TConf DefaultConfiguration() override { return S_TConf(); }
    // Stands in for the system's scan. It returns at once unless m_hold is set; then it spins
    // until the test clears m_hold or the caller's stop function says so. An empty stop function
    // is tested for before it is called. The result is whatever m_completes holds, whether or not
    // the wait was cut short.
    bool UpdateConfigurations(int timeoutMs, const std::function<bool()>& stop) override
    {
        ++m_updates;
        // The limit is recorded, not obeyed, so a test can check which value the manager passed
        // down.
        m_lastLimit = timeoutMs;
        m_inUpdate = true;
        while (m_hold && !(stop && stop())) std::this_thread::yield();
        m_inUpdate = false;
        return m_completes;
    }
    QList<S_TConf> ActiveConfigurations() override { return m_active; }

    // A plain member, unlike the atomics below: the tests change it, like m_completes, only
    // between checks, before the ReCheckNow() that starts the next one.
    QList<S_TConf> m_active;
    bool m_completes = true;
    // Atomic, as are the three below, because the thread running the check and the test's own
    // thread both touch them while a check is in progress.
    std::atomic<int> m_updates{0};
    std::atomic<int> m_lastLimit{0};
    std::atomic<bool> m_hold{false};      // the update waits while set
    std::atomic<bool> m_inUpdate{false};  // a check waits in the update
};

S_TConf Conf(const QString& name, S_TConf::E_TBearer bearer, S_TConf::E_TPurpose purpose, bool iap = true)
{
    // Indexed by the bearer's value, so the order here must follow E_TBearer; a new bearer needs
    // its name at the same position, or the lookup takes a wrong entry or runs past the end.
    static const char* const names[] = {"Ethernet", "WLAN", "2G", "3G", "4G", "Unknown"};
    return S_TConf{name, bearer, QString::fromLatin1(names[bearer]), purpose, iap};
}
}  // namespace

// Pure ranking, with no thread or back end: RankConfigurations() gets a list and returns an index
// into it. Each case adds or swaps entries so that one rule decides the outcome.
TEST(NetworkConfigurationRanking, PrefersEthernetThenPrivateMobileAndWirelessAndSkipsVirtualAdapters)
{
    const S_TConf w = Conf("w", S_TConf::kWLAN, S_TConf::kPrivate);
    const S_TConf m = Conf("m", S_TConf::k4G, S_TConf::kPublic);
    const S_TConf p = Conf("p", S_TConf::k4G, S_TConf::kPrivate);
    const S_TConf e = Conf("e", S_TConf::kEthernet, S_TConf::kPublic);
    const S_TConf x = Conf("x", S_TConf::kEthernet, S_TConf::kPrivate);
    // Both virtual adapters are private Ethernet, which would otherwise win outright, and their
    // names differ in letter case. Skipping them leaves the public WLAN at index 2 as the only
    // choice.
    const S_TConf vmware = Conf("VMware Network Adapter", S_TConf::kEthernet, S_TConf::kPrivate);
    const S_TConf virtualLan = Conf("VIRTUAL lan", S_TConf::kEthernet, S_TConf::kPrivate);
    const S_TConf publicW = Conf("w", S_TConf::kWLAN, S_TConf::kPublic);
    // The only entry with iap false. Being private Ethernet does not help it: without an Internet
    // access point it cannot be chosen, and the result is -1.
    const S_TConf noAccessPoint = Conf("n", S_TConf::kEthernet, S_TConf::kPrivate, false);
    const S_TConf unknownPurpose = Conf("u", S_TConf::kWLAN, S_TConf::kUnknown);
    const S_TConf publicW2 = Conf("w2", S_TConf::kWLAN, S_TConf::kPublic);
    const struct
    {
        const char* name;
        QList<S_TConf> active;
        // Position of the expected winner in active, or -1 for none. Traced through the growing
        // list: {w, m} gives 0, since a private WLAN beats a public 4G; adding p gives 2, since a
        // private 4G beats a private WLAN; adding e gives 3, since Ethernet wins even when public.
        int used;
    } cases[] = {
        {"private WLAN over public 4G", {w, m}, 0},
        {"private 4G over private WLAN", {w, m, p}, 2},
        {"public Ethernet over everything else", {w, m, p, e}, 3},
        {"a private Ethernet at once", {x, p}, 0},
        {"virtual adapters skipped", {vmware, virtualLan, publicW}, 2},
        {"no Internet access point", {noAccessPoint}, -1},
        {"a public one before the others of its bearer", {unknownPurpose, publicW2}, 1},
        {"nothing", {}, -1},
    };
    for (const auto& c : cases) {
        // Names the case in a failure, which would otherwise show just two numbers from the same
        // line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(C_TNetworkManager::RankConfigurations(c.active), c.used);
    }
}

// Runs the main object's own network manager with its thread started. What the manager does is
// read from four places: the recorded GUI calls, the posted script events, the log lines and the
// requests the fake back end received. Checks run on another thread, so a test calls
// WaitForChecks() before it looks at their outcome.
class C_TNetworkCheckTest : public C_TBackEndClientFixture
{
protected:
    // The base fixture comes first because it provides m_main. The helper path and both time
    // limits are set before Start(), so that even the first check runs with them.
    void SetUp() override
    {
        C_TBackEndClientFixture::SetUp();
        C_TNetworkHelper::SetHelperPath(C_TScriptedHelperProgram::BuiltProgram());
        m_network = m_main->GetNetworkManager();
        // A failure here leaves SetUp() but TearDown() still runs, hence the null test there.
        ASSERT_NE(m_network, nullptr);
        m_network->SetProbeTimeoutMs(5000);
        m_network->SetHelperTimeoutMs(25000);
        m_network->Start();
        // Drops what the start-up logged, so that each test reads only lines it caused itself.
        TestSupport::TakeLogLines();
    }

    void TearDown() override
    {
        // Stopped before the process-wide helper path, configuration list and proxy are put back,
        // and before the base fixture takes down what the manager works with.
        if (m_network) m_network->Stop();
        C_TNetworkHelper::SetHelperPath(QString());
        C_TNetworkHelper::SetConfigurations(nullptr);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        C_TBackEndClientFixture::TearDown();
    }

    // Waits, with the event loop running, until n checks have ended, then delivers what they
    // posted to the GUI thread.
    bool WaitForChecks(int n)
    {
        // n is the total since the manager was started, not a number of further checks: a test's
        // second wait passes 2, its third 3. The 40 s leave room for a helper run at its 25 s
        // limit plus the probe at its 5 s limit.
        const bool ended = C_TBackendPeer::WaitUntil([&] { return m_network->GetFinishedChecks() >= n; }, 40000);
        // More than one pass, so that events posted while an earlier pass was being handled are
        // delivered too. This happens even when the wait timed out.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return ended;
    }

    // Oldest first, so first() is what the window heard at the start and last() is the state it
    // was left with.
    QStringList NetworkStates() const
    {
        QStringList texts;
        for (const auto& call : m_gui.Messages(TGuiMessage::CORE_NETWORK_STATE)) texts << call.text;
        return texts;
    }

    // Values of the online-status events in posting order: 0 for access lost, 1 for access back.
    // Other script events are left out.
    QList<int> OnlineEvents() const
    {
        QList<int> values;
        for (const TEvent& event : m_main->GetEventManager()->GetPosted())
            if (event.m_type == TScriptEvent::OnOnlineStatusChanged) values << event.m_value;
        return values;
    }

    // Also true when no GUI call was recorded, so the tests using it check separately that
    // messages arrived.
    bool EveryGuiCallOnTheGuiThread() const
    {
        for (const auto& call : m_gui.m_calls)
            if (!call.onGuiThread) return false;
        return true;
    }

    // The methods and user agents of the ping file's requests, in order.
    QStringList PingRequests()
    {
        // One entry per request, such as "GET NoluNetwork". The user agent tells the helper
        // program's request from the client's own probe.
        QStringList out;
        for (const QJsonObject& request : m_peer.Requests(QStringLiteral("/assets/ping.txt")))
            out << request.value("method").toString() + QLatin1Char(' ')
                       + request.value("headers").toObject().value("User-Agent").toString();
        return out;
    }

    // Each expected line stands in the log in this order.
    static ::testing::AssertionResult InOrder(const QStringList& log, const QStringList& expected)
    {
        // Starting at -1 makes the first search begin at index 0. Each later search begins just
        // after the previous hit, so other lines may stand between the expected ones, and a line
        // expected twice must occur twice.
        int at = -1;
        for (const QString& line : expected) {
            const int found = log.indexOf(line, at + 1);
            if (found < 0)
                return ::testing::AssertionFailure() << "missing or out of order: " << line.toStdString() << "\n"
                                                     << log.join('\n').toStdString();
            at = found;
        }
        return ::testing::AssertionSuccess();
    }

    // Belongs to m_main and is not deleted here; it stays null if SetUp() fails before it is
    // fetched.
    C_TNetworkManager* m_network = nullptr;
};

TEST_F(C_TNetworkCheckTest, StartedWithFullAccessItChecksNothing)
{
    EXPECT_TRUE(m_network->IsOnline());
    // The 60 s timer runs even while access is full; it is its slot, OnlineCheck(), that then does
    // nothing. The 5 s re-check timer is only armed after a check that calls for another.
    EXPECT_TRUE(m_network->GetOnlineTimer().isActive());
    EXPECT_EQ(m_network->GetOnlineTimer().interval(), 60000);
    EXPECT_FALSE(m_network->GetRecheckTimer().isActive());
    m_network->OnlineCheck();  // nothing while access is full
    QCoreApplication::processEvents();
    EXPECT_EQ(m_network->GetFinishedChecks(), 0);
    // Together with the empty request list this shows that no check was begun: a count of 0 alone
    // could also mean one still running.
    EXPECT_FALSE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), QStringLiteral("Calling NoluNetwork.exe")));
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("/assets/ping.txt")).isEmpty());
}

// A request that fails for want of network: the window and the scripts hear "no access" at
// once, then the check runs the helper program and the probe, and access comes back.
TEST_F(C_TNetworkCheckTest, AFailedRequestStartsACheckThatFindsAccessAgain)
{
    // The back end holds back its answer to x, so the request below runs into its limit of 300 and
    // fails without any HTTP status.
    ASSERT_TRUE(m_peer.Script(QStringLiteral("x"), C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    C_THttp http;
    s_THttpRequest request(QStringLiteral("x"), "");
    // ExecRequest() hands back a raw pointer; the unique_ptr takes it over and frees it.
    std::unique_ptr<s_THttpResult> result(http.ExecRequest(request, false, 300));
    EXPECT_EQ(result->GetCode(), 2);
    ASSERT_FALSE(NetworkStates().isEmpty());
    // Read before waiting for the check: the window and the scripts hear of the loss from the
    // failed request itself, not from the check's result.
    EXPECT_EQ(NetworkStates().first(), kAllDown);
    ASSERT_FALSE(OnlineEvents().isEmpty());
    EXPECT_EQ(OnlineEvents().first(), 0);

    ASSERT_TRUE(WaitForChecks(1));
    // Taken once and kept, because TakeLogLines() empties the log; a second call would not return
    // these lines.
    const QStringList log = LevelAndText(TestSupport::TakeLogLines());
    EXPECT_TRUE(InOrder(log, {"LOG1 <NETWORK> 1 - Enter C_TNetworkManager::CheckAll()", "LOG1 Calling NoluNetwork.exe",
                              "LOG1 C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe return 0 = "
                              "network ok",
                              "LOG1 <NETWORK> 2 - MakeSimpleTest()",
                              "SIGNIFICANT <NETWORK> C_TNetworkManager::CheckAll() Network: Yes - Https: Yes",
                              "LOG1 <NETWORK> 3 - CalculateOfflineStatistics()", "LOG1 <NETWORK> 4 - GoOnline()",
                              "LOG1 <NETWORK> 5 - NotifyUI()"}));
    // The helper program asks first, under its own user agent, then the probe sends a HEAD and a
    // GET under the client's. A passing check thus costs three requests, which the scripted
    // answers of other tests count on.
    EXPECT_EQ(PingRequests(), (QStringList{"GET NoluNetwork", "HEAD " + QString::fromUtf8(C_THttp::UserAgent()),
                                           "GET " + QString::fromUtf8(C_THttp::UserAgent())}));
    EXPECT_EQ(NetworkStates().last(), kAllUp);
    EXPECT_EQ(OnlineEvents().last(), 1);
    EXPECT_TRUE(m_network->IsOnline());
    // "0 times": the failed request took access away, but the first check already passed, so no
    // offline period was counted.
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("END_OFFLINE")), "0 times / 1 check - 0 s - 0 total s");
    EXPECT_FALSE(m_network->GetRecheckTimer().isActive());
    EXPECT_TRUE(EveryGuiCallOnTheGuiThread());
    const QString handOverLog = C_TLogFile::GetInstance()->GetLogFolder() + QStringLiteral("NoluNetwork.txt");
    EXPECT_TRUE(QFileInfo::exists(handOverLog));
}

TEST_F(C_TNetworkCheckTest, AFailingProbeArmsTheFiveSecondReCheckUntilAccessReturns)
{
    // The 404 meets the helper program's request as well as the probe's, and 100 repeats last for
    // all the checks until Reset().
    ASSERT_TRUE(m_peer.Script(QStringLiteral("/assets/ping.txt"),
                              C_TBackendPeer::Steps({QJsonObject{{"status", 404}, {"repeat", 100}}})));
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(1));
    const QStringList log = LevelAndText(TestSupport::TakeLogLines());
    EXPECT_TRUE(InOrder(log, {"SIGNIFICANT <NETWORK> C_TNetworkManager::CheckAll() Network: Yes - Https: No",
                              "LOG1 <NETWORK> 4 - EventForNextTest()", "LOG1 <NETWORK> 5 - NotifyUI()"}));
    EXPECT_TRUE(log.contains("LOG1 C_TNetworkManager::WaitForRecheck() Next check in 5 sec"));
    // Only the third field drops: the log line above reports the network as present and HTTPS as
    // failing.
    EXPECT_EQ(NetworkStates().last(), "1#|:|~1#|:|~0#|:|~1#|:|~1");
    EXPECT_EQ(OnlineEvents().last(), 0);
    EXPECT_TRUE(m_network->GetRecheckTimer().isActive());
    // Single shot: it fires once per failed check, and the next failing check arms it again.
    EXPECT_TRUE(m_network->GetRecheckTimer().isSingleShot());
    EXPECT_EQ(m_network->GetRecheckTimer().interval(), 5000);

    // The timer's slot wakes the thread; so does the 60 s one while access is incomplete.
    m_network->DoReCheck();
    // The test calls the timer slots directly instead of waiting 5 s or 60 s. Each call leads to
    // one more check, which the waits count as 2 and 3.
    EXPECT_TRUE(LevelAndText(TestSupport::TakeLogLines()).contains("LOG1 C_TNetworkManager::DoReCheck() - Wake up the thread"));
    ASSERT_TRUE(WaitForChecks(2));
    m_network->OnlineCheck();
    ASSERT_TRUE(WaitForChecks(3));
    EXPECT_FALSE(m_network->IsOnline());

    // The ping works again: once a check passed, neither timer starts one.
    ASSERT_TRUE(m_peer.Reset());
    m_network->DoReCheck();
    ASSERT_TRUE(WaitForChecks(4));
    EXPECT_TRUE(m_network->IsOnline());
    m_network->OnlineCheck();
    QCoreApplication::processEvents();
    // Still 4: with access back, OnlineCheck() returns without waking the thread.
    EXPECT_EQ(m_network->GetFinishedChecks(), 4);
    EXPECT_TRUE(EveryGuiCallOnTheGuiThread());
}

TEST_F(C_TNetworkCheckTest, OfflinePeriodsAreMeasuredOnTheClockAndReported)
{
    // Replaces the clock for this test, so an offline period lasts exactly as long as Advance()
    // says, however long the checks take.
    C_TScopedTestClock clock;
    // Three failures are exactly one check's worth of requests. The first check uses them all up,
    // and the next one, after the clock has moved, passes and ends the period.
    const QJsonObject fail{{"status", 404}, {"repeat", 3}};  // the program's GET, the probe's HEAD and GET
    ASSERT_TRUE(m_peer.Script(QStringLiteral("/assets/ping.txt"), C_TBackendPeer::Steps({fail})));
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(1));
    clock->Advance(12500);
    m_network->DoReCheck();
    ASSERT_TRUE(WaitForChecks(2));
    // The log text gives whole seconds, cut off rather than rounded: 12500 ms shows as 12. The
    // getters below keep the milliseconds.
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("END_OFFLINE")), "1 times / 1 check - 12 s - 12 total s");
    EXPECT_EQ(m_network->GetOfflinePeriods(), 1);
    EXPECT_EQ(m_network->GetTotalOfflineMs(), 12500u);
    EXPECT_EQ(m_network->GetLongestOfflineMs(), 12500u);

    // The first script is used up by now, so a second offline period needs its own three failures.
    ASSERT_TRUE(m_peer.Script(QStringLiteral("/assets/ping.txt"), C_TBackendPeer::Steps({fail})));
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(3));
    clock->Advance(3000);
    m_network->DoReCheck();
    ASSERT_TRUE(WaitForChecks(4));
    // 12500 + 3000 = 15500 ms in total, shown as 15, while the period itself shows as 3.
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("END_OFFLINE")), "2 times / 2 check - 3 s - 15 total s");
    EXPECT_EQ(m_network->GetTotalOfflineMs(), 15500u);
    // The second period is shorter, so the longest stays at 12500 while the last becomes 3000.
    EXPECT_EQ(m_network->GetLongestOfflineMs(), 12500u);
    EXPECT_EQ(m_network->GetLastOfflineMs(), 3000u);
}

TEST_F(C_TNetworkCheckTest, ReCheckNowAndResetOKTellTheWindowAndTheScripts)
{
    // The helper is missing here: the check fails, which keeps the states readable.
    C_TNetworkHelper::SetHelperPath(QStringLiteral("/nonexistent/NoluNetwork"));
    // Points the client at a local port where no server is expected, so the probe fails along with
    // the missing helper and no passing check overwrites the "all down" state.
    ASSERT_TRUE(SetApiHosts({QStringLiteral("127.0.0.1:1")}));
    m_network->ReCheckNow();
    // Already told before the check has ended. value(0) yields an empty string on an empty list,
    // so a missing message fails the comparison instead of reading out of range.
    EXPECT_EQ(NetworkStates().value(0), kAllDown);
    EXPECT_FALSE(m_network->IsOnline());
    ASSERT_TRUE(WaitForChecks(1));
    // Declares access good without a check: the states go back to all up although the check before
    // it failed.
    m_network->ResetOK();
    EXPECT_TRUE(LevelAndText(TestSupport::TakeLogLines())
                    .contains("LOG1 C_TNetworkManager::ResetOK() - stop checking connection"));
    EXPECT_EQ(NetworkStates().last(), kAllUp);
    EXPECT_EQ(OnlineEvents().last(), 1);
    EXPECT_TRUE(m_network->IsOnline());
}

// The probe fails while the helper program reaches the back end: the client's own network
// stack is stuck, so the next check stores the password and asks for a restart.
TEST_F(C_TNetworkCheckTest, AProbeFailingWhileTheHelperReachesTheBackEndAsksForARestart)
{
    // Answers are used in request order: the 200 goes to the helper program's GET, the two 404s to
    // the probe's HEAD and GET. That splits the two results within one check; with the script used
    // up, later requests get the normal answer.
    ASSERT_TRUE(m_peer.Script(QStringLiteral("/assets/ping.txt"),
                              C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"text", "pong"}},
                                                     QJsonObject{{"status", 404}, {"repeat", 2}}})));
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(1));
    EXPECT_TRUE(m_network->IsRestartWanted());
    // The first check only notes that a restart is wanted. The message goes out in the next one.
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_RESTART_NEEDED).isEmpty());

    // Set between the two checks, so that the second one has a password to store before it asks
    // for the restart.
    m_be->SetPassword(QStringLiteral("Secret12"));
    m_network->DoReCheck();
    ASSERT_TRUE(WaitForChecks(2));
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("Pswd")), "Secret12");
    const auto restart = m_gui.Messages(TGuiMessage::CORE_RESTART_NEEDED);
    ASSERT_EQ(restart.size(), 1);
    // The asynchronous route: the request comes from the network thread, and the last check of
    // this test wants it delivered on the GUI thread.
    EXPECT_EQ(restart[0].operation, "MessageFromCoreForceAsynch");
    EXPECT_EQ(restart[0].value, 0);
    EXPECT_EQ(restart[0].text, "");
    EXPECT_TRUE(EveryGuiCallOnTheGuiThread());
}

TEST_F(C_TNetworkCheckTest, TheSystemsConfigurationListDecidesWhetherAnInterfaceIsFound)
{
    C_TListedConfigurations list;
    // From here on the checks read this list instead of the system's, so each stage below sets
    // what is active, starts one check and waits for it.
    C_TNetworkHelper::SetConfigurations(&list);
    m_network->SetUpdateTimeoutMs(300);
    // With no program to run, the outcome depends on the list and the probe alone.
    C_TNetworkHelper::SetHelperPath(QStringLiteral("/nonexistent/NoluNetwork"));

    // Configurations, none an Internet access point: no interface, and no program run.
    list.m_active = {Conf("lo", S_TConf::kOther, S_TConf::kPrivate, false)};
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(1));
    QStringList log = LevelAndText(TestSupport::TakeLogLines());
    EXPECT_TRUE(log.contains("WARNING C_TNetworkManager::FindNetworkConfiguration() > No InternetAccessPoint found."));
    EXPECT_FALSE(log.contains("LOG1 Calling NoluNetwork.exe"));
    // The third field stays 1 although no interface was found and the program was not called, so
    // the fields do not all follow the interface.
    EXPECT_EQ(NetworkStates().last(), "0#|:|~0#|:|~1#|:|~0#|:|~0");
    // One check asks for exactly one update, and the limit set above reaches it unchanged.
    EXPECT_EQ(list.m_updates.load(), 1);
    EXPECT_EQ(list.m_lastLimit.load(), 300);

    // An empty list counts as an interface; an update that never completes gives one line.
    list.m_active.clear();
    list.m_completes = false;
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(2));
    log = LevelAndText(TestSupport::TakeLogLines());
    EXPECT_TRUE(log.contains(
        "SIGNIFICANT <NETWORK> C_TNetworkManager::FindNetworkConfiguration() > No network interface connected found."));
    // Counted, not just looked for, so that a log line repeated while waiting would fail the test.
    EXPECT_EQ(log.filter(QStringLiteral("did not complete")).size(), 1);
    EXPECT_TRUE(m_network->IsInterfaceFound());

    // The chosen configuration is logged with its bearer and purpose.
    list.m_completes = true;
    // The same pair as the first ranking case: the private WLAN is preferred to the public 4G, so
    // the log must name w.
    list.m_active = {Conf("w", S_TConf::kWLAN, S_TConf::kPrivate), Conf("m", S_TConf::k4G, S_TConf::kPublic)};
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(3));
    log = LevelAndText(TestSupport::TakeLogLines());
    // Compared as a whole list, so a second choice logged in the same check would fail too.
    EXPECT_EQ(log.filter(QStringLiteral("UseNetworkConf()")),
              QStringList{"SIGNIFICANT <NETWORK> C_TNetworkManager::UseNetworkConf() > use w BearerType WLAN purpose "
                          "Private"});
}

// A failure reported while a check runs is not lost: that check asks for the next one at its
// end, even when it found access.
TEST_F(C_TNetworkCheckTest, AReCheckDuringACheckArmsTheNextOne)
{
    C_TListedConfigurations list;
    C_TNetworkHelper::SetConfigurations(&list);
    // Set before the check is started, so that the check is certain to stop inside the update.
    list.m_hold = true;
    m_network->ReCheckNow();
    // The second ReCheckNow() must fall inside the running check. Without this wait it could come
    // before the check had begun, and one check would then serve both calls.
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return list.m_inUpdate.load(); }));
    EXPECT_TRUE(m_network->IsCheckRunning());
    m_network->ReCheckNow();  // its wake-up is lost inside the check
    list.m_hold = false;
    ASSERT_TRUE(WaitForChecks(1));
    EXPECT_TRUE(m_network->IsOnline());
    // The check found access, which alone would arm nothing; the line comes from the second call,
    // and just once.
    EXPECT_EQ(LevelAndText(TestSupport::TakeLogLines()).count("LOG1 C_TNetworkManager::WaitForRecheck() Next check in 5 sec"),
              1);
    EXPECT_TRUE(m_network->GetRecheckTimer().isActive());
    // The second call did not run a check at once, it only armed the 5 s timer, which has not
    // fired yet.
    EXPECT_EQ(m_network->GetFinishedChecks(), 1);
}

// ---- the helper program and its hand-over -------------------------------------------------

TEST_F(C_TNetworkCheckTest, TheHandOverStoreCarriesTheApplicationProxyAndIsTheOwnersAlone)
{
    // A scripted program that ends with exit code 0 replaces the real one while this object lives.
    // Only the exit code decides the answer, so the test can look at the store alone.
    C_TScriptedHelperProgram helper(0);
    m_main->SetConfOption(15, 1);
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 3128, QStringLiteral("u"),
                      QString::fromUtf8("pässwörd")));
    EXPECT_TRUE(m_network->CheckHttpsAccessFromAnyThread());
    // The second call writes over an existing store; the values and permissions below must hold
    // after that as well as after a first write.
    EXPECT_TRUE(m_network->CheckHttpsAccessFromAnyThread());

    // Opened only after the calls, so it reads what the manager has written.
    QSettings store(QStringLiteral("Qellan"), QStringLiteral("NoluNetwork"));
    EXPECT_EQ(store.value("ProxyEnable").toBool(), true);
    EXPECT_EQ(store.value("ProxyType").toInt(), 1);
    EXPECT_EQ(store.value("ProxyHost").toString(), "127.0.0.1");
    EXPECT_EQ(store.value("ProxyUser").toString(), "u");
    EXPECT_EQ(store.value("ProxyPort").toString(), "3128");
    // The password has a non-ASCII character, and the stored bytes are compared exactly, so a
    // change in its text encoding or in the stored form shows here.
    EXPECT_EQ(store.value("ProxyPwd").toByteArray(), QByteArray("634d4f6b63334e3377375a795a413d3d"));
    EXPECT_EQ(store.value("PingUrl").toString(), m_peer.Url("/assets/ping.txt"));
    EXPECT_EQ(store.value("CaFile").toString(), m_peer.CaPath());
    EXPECT_EQ(store.value("LogFile").toString(), C_TLogFile::GetInstance()->GetLogFolder() + "NoluNetwork.txt");
    // 0600 and 0700 (the user here is the owner).
    const QFileInfo file(store.fileName());
    // Qt reports the owner's rights and those of the current user as separate flags, so both sets
    // are expected. The comparison is for equality: any right for the group or for others fails
    // it.
    EXPECT_EQ(QFile::permissions(file.filePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The folder also needs the execute right, without which its owner could not open the files in
    // it.
    EXPECT_EQ(QFile::permissions(file.absolutePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                           | QFileDevice::WriteUser | QFileDevice::ExeUser);

    // The proxy types map to the store's own numbers: both HTTP kinds become 1, SOCKS5 becomes 2
    // and no proxy 0.
    const struct
    {
        QNetworkProxy::ProxyType type;
        int stored;
    } types[] = {{QNetworkProxy::Socks5Proxy, 2}, {QNetworkProxy::HttpCachingProxy, 1}, {QNetworkProxy::NoProxy, 0}};
    for (const auto& t : types) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(t.type, QStringLiteral("127.0.0.1"), 1080));
        EXPECT_TRUE(m_network->CheckHttpsAccessFromAnyThread());
        // A new object for each pass, so that the value comes from this pass's write.
        QSettings reread(QStringLiteral("Qellan"), QStringLiteral("NoluNetwork"));
        EXPECT_EQ(reread.value("ProxyType").toInt(), t.stored);
    }
}

TEST_F(C_TNetworkCheckTest, AHelperThatFailsHangsOrIsMissingMeansNoAccess)
{
    {
        // Exit code 3 stands for any code but 0: the program ran and ended in order, but reports
        // no access.
        C_TScriptedHelperProgram helper(3);
        EXPECT_FALSE(m_network->CheckHttpsAccessFromAnyThread());
        EXPECT_TRUE(LevelAndText(TestSupport::TakeLogLines())
                        .contains("LOG1 C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe return 3 "
                                  "= network KO"));
        EXPECT_FALSE(m_network->HelperReachesBackEnd());
    }
    {
        // This program would run for 60 s, far beyond the 300 ms limit set next, so the manager
        // has to end it. That is logged as an error, unlike a plain non-zero exit code.
        C_TScriptedHelperProgram helper(0, 60);
        m_network->SetHelperTimeoutMs(300);
        EXPECT_FALSE(m_network->CheckHttpsAccessFromAnyThread());
        EXPECT_TRUE(LevelAndText(TestSupport::TakeLogLines())
                        .contains("ERROR C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe doesn't "
                                  "terminate properly"));
        // The process must be gone once the call returns, not merely given up on.
        EXPECT_FALSE(C_TScriptedHelperProgram::ChildLeft());
    }
    // A program that cannot be started counts as return code -1 and means no access, like a
    // failing one.
    C_TNetworkHelper::SetHelperPath(QStringLiteral("/nonexistent/NoluNetwork"));
    EXPECT_FALSE(m_network->CheckHttpsAccessFromAnyThread());
    EXPECT_TRUE(LevelAndText(TestSupport::TakeLogLines())
                    .contains("LOG1 C_TNetworkManager::CheckHttpsAccessFromAnyThread() > NoluNetwork.exe return -1 = "
                              "network KO"));
}

// ---- failed ports ----------------------------------------------------------------------------

TEST_F(C_TNetworkCheckTest, FailedPortsAreKeptOnlyWhileTheHelperReachesTheBackEnd)
{
    const QString confPath = C_TPathManager::GetInstance()->GetUserDataFolder();
    {
        // Exit code 0 means the back end is reachable by other means, so a failing port is worth
        // keeping. The repeated 443 is stored once.
        C_TScriptedHelperProgram helper(0);
        m_network->AddFailedPort(443);
        m_network->AddFailedPort(443);
        m_network->AddFailedPort(8443);
    }
    // Ports are numbered from 1 without gaps, and option 28 holds how many there are.
    EXPECT_EQ(m_main->GetConfString("FailingPort1"), "443");
    EXPECT_EQ(m_main->GetConfString("FailingPort2"), "8443");
    EXPECT_EQ(m_main->GetConfOption(28), 2u);
    EXPECT_EQ(m_network->GetFailedPorts(), (QList<quint16>{443, 8443}));
    {
        // With the helper failing too, the whole network may be down and the port is not to blame,
        // so 80 is not recorded.
        C_TScriptedHelperProgram helper(1);
        m_network->AddFailedPort(80);
    }
    EXPECT_EQ(m_network->GetFailedPorts(), (QList<quint16>{443, 8443}));

    m_main->SetConfString("FailingPort1", "abc");
    // The count now says 3 but only two entries exist. "abc" is reported and skipped, 8443 is
    // read, and the absent third adds nothing, leaving a single port.
    m_main->SetConfOption(28, 3);
    TestSupport::TakeLogLines();
    EXPECT_EQ(m_network->GetFailedPorts(), (QList<quint16>{8443}));
    EXPECT_TRUE(LevelAndText(TestSupport::TakeLogLines())
                    .contains("LOG1 C_TNetworkManager::GetFailedPorts() > FailingPort1 is not a port: abc"));
    m_network->ResetFailedPorts();
    EXPECT_TRUE(LevelAndText(TestSupport::TakeLogLines()).contains("LOG1 <NETWORK> C_TNetworkManager::ResetFailedPorts()"));
    // The entries themselves are removed, not just the count, so no old port can come back when
    // the count grows again.
    EXPECT_FALSE(m_main->HasConf("FailingPort1"));
    EXPECT_FALSE(m_main->HasConf("FailingPort2"));
    EXPECT_EQ(m_main->GetConfOption(28), 0u);

    // A damaged count: one line, and nothing to loop over.
    m_main->SetConfString(MakeConfKey(28), "4000000000");
    EXPECT_EQ(m_network->GetFailedPorts(), QList<quint16>());
    EXPECT_EQ(LevelAndText(TestSupport::TakeLogLines()).filter(QRegularExpression("^WARNING ")).size(), 1);
}

// Adding a port reads the count, writes the next entry and raises the count. If two threads
// interleaved there, both could read 0 and write FailingPort1, losing one port.
TEST_F(C_TNetworkCheckTest, TwoThreadsAddingPortsAtOnceKeepBoth)
{
    C_TScriptedHelperProgram helper(0);
    // A lost update depends on timing, so the race is run several times, each from an empty
    // record.
    for (int round = 0; round < 5; ++round) {
        m_network->ResetFailedPorts();
        std::thread first([&] { m_network->AddFailedPort(5000); });
        std::thread second([&] { m_network->AddFailedPort(5001); });
        first.join();
        second.join();
        QList<quint16> ports = m_network->GetFailedPorts();
        // Either thread may get in first; only the set of ports matters, not their order.
        std::sort(ports.begin(), ports.end());
        EXPECT_EQ(ports, (QList<quint16>{5000, 5001})) << round;
        EXPECT_EQ(m_main->GetConfOption(28), 2u) << round;
    }
}

// The state shared by the GUI thread, the network thread and connection threads, read and
// written from several threads while checks run: every reader sees whole values, and the
// failed-port record stays consistent.
TEST_F(C_TNetworkCheckTest, StressOfTheSharedStateWhileChecksRun)
{
    // The helper reports success so that AddFailedPort() keeps its ports, while the script below
    // lets the ping file fail, so that checks keep ending without access.
    C_TScriptedHelperProgram helper(0);
    ASSERT_TRUE(m_peer.Script(QStringLiteral("/assets/ping.txt"),
                              C_TBackendPeer::Steps({QJsonObject{{"status", 404}, {"repeat", 1000}}})));
    std::atomic<bool> done{false};
    std::atomic<int> readerRounds{0};
    std::thread reader([&] {
        while (!done) {
            // The total only grows and holds the longest period.
            const quint64 longest = m_network->GetLongestOfflineMs();
            // Read after the longest period on purpose. If a period ended between the two reads,
            // the total would only be larger, and the comparison still holds; in the other order a
            // newer longest could exceed an older total.
            const quint64 total = m_network->GetTotalOfflineMs();
            EXPECT_LE(longest, total);
            EXPECT_GE(m_network->GetOfflinePeriods(), 0);
            (void)m_network->IsOnline();
            (void)m_main->GetNetworkState()->GetProxyText();
            // Lets the end of the test prove that the reader really ran alongside the checks.
            ++readerRounds;
        }
    });
    // Ports are added from a thread of their own while the loop below starts checks, so both use
    // the helper at the same time.
    std::thread ports([&] {
        for (quint16 port = 6000; port < 6010; ++port) m_network->AddFailedPort(port);
    });
    for (int i = 0; i < 20; ++i) {
        m_network->ReCheckNow();
        QCoreApplication::processEvents();
        m_main->GetNetworkState()->SetProxyText(QStringLiteral("127.0.0.1:%1").arg(i));
        // Declares access good on every third pass, i = 0, 3, up to 18, so that the state flips
        // both ways under the readers.
        if (i % 3 == 0) m_network->ResetOK();
    }
    ports.join();
    // How many checks the loop caused is not fixed, since several wake-ups may end in one check.
    // So the wait counts from the number finished so far.
    const int before = m_network->GetFinishedChecks();
    m_network->ReCheckNow();
    ASSERT_TRUE(WaitForChecks(before + 1));
    // Has to come before the join: the reader loops until it sees this flag.
    done = true;
    reader.join();
    EXPECT_GT(readerRounds.load(), 0);
    // Read after the adding thread was joined, so the record is complete: the ports 6000 to 6009,
    // each once, and a count of 10.
    QList<quint16> stored = m_network->GetFailedPorts();
    std::sort(stored.begin(), stored.end());
    QList<quint16> expected;
    for (quint16 port = 6000; port < 6010; ++port) expected << port;
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(m_main->GetConfOption(28), 10u);
    EXPECT_TRUE(EveryGuiCallOnTheGuiThread());
}
