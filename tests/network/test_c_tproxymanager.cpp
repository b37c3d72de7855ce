// The proxy manager against the fake back end B, the proxy peer X and the real helper program,
// which checks HTTPS through the application proxy. "The direct way fails" is a pool host on a
// closed port C that X maps to B; D is a dead proxy (a closed port).
#include "c_tappinterface.h"
#include "c_tbackendclientfixture.h"
#include "c_tconffile.h"
#include "c_teventmanager.h"
#include "c_texternalhttp.h"
#include "c_tnetworkhelper.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "c_tproxymanager.h"
#include "c_tproxypeer.h"
#include "datacallback.h"
#include "tapihostpool.h"
#include "tconffiles.h"
#include "tguimessagecodes.h"
#include "tevent.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"

#include <QNetworkProxy>
#include <QRegularExpression>

#include <random>

namespace {
// Two of the characters are outside ASCII and take two bytes each in UTF-8, so a password
// converted with the wrong encoding on its way to the proxy fails authentication.
const QString kProxyPassword = QString::fromUtf8("p\xC3\xA4ssw\xC3\xB6rd");
const QString kProxySep = TGuiMessage::kFieldSeparator;

// A plug-in library's callback that notes the proxies pushed to it.
class C_TProxyNotes : public dllcommon::DataCallback
{
public:
    void OnProxySettings(const QString& host, quint16 port, const QString& user, const QString& password) override
    {
        // Empty credentials still leave their separators: host, port and two trailing spaces,
        // which the expected text in the first test spells out.
        m_proxies << QStringLiteral("%1 %2 %3 %4").arg(host).arg(port).arg(user, password);
    }
    void OnLanguage(const QString&) override {}
    void OnLuaMessage(int, const QString&) override {}
    QStringList m_proxies;
};

// The host is fixed to the loopback address; by default the entry is an HTTP proxy without
// credentials that does not ask for any.
S_TProxyEntry ProxyEntry(quint16 port, quint8 type = C_TProxyManager::kTypeHttp, const QString& user = QString(),
                    const QString& password = QString(), bool ask = false)
{
    S_TProxyEntry entry;
    entry.m_type = type;
    entry.m_host = QStringLiteral("127.0.0.1");
    entry.m_port = port;
    entry.m_user = user;
    entry.m_password = password;
    entry.m_askCredentials = ask;
    return entry;
}

// A seed whose first draw over two entries picks the one at that index.
quint32 SeedPickingEntry(int index)
{
    // Repeats the draw expected of the manager, an mt19937 value modulo the two entries, and tries
    // seeds from 1 until the result fits. If the manager draws differently, this has to change
    // with it.
    for (quint32 seed = 1;; ++seed) {
        std::mt19937 random(seed);
        if (int(random() % 2u) == index) return seed;
    }
}
}  // namespace

// Gives each test a real proxy peer, two closed ports and a clean application proxy. Tests start
// m_x themselves, because its options differ, and then look at four traces: the applied Qt proxy,
// the network state's text, the GUI messages and the log lines.
class ProxyManager : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, as it provides m_main and the back-end peer used below.
        C_TBackEndClientFixture::SetUp();
        m_proxies = m_main->GetProxyManager();
        ASSERT_NE(m_proxies, nullptr);
        C_TNetworkHelper::SetHelperPath(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/NoluNetwork"));
        m_closed = C_TProxyPeer::ClosedPort();
        m_dead = C_TProxyPeer::ClosedPort();
        // The application proxy belongs to the whole process, so it is cleared both before and
        // after a test; otherwise one test's proxy would carry the next one's requests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        // Taking the lines empties the log, so a test sees only what it caused itself. The tests
        // do the same before each step they check.
        TestLogLines::TakeLevelAndText();
    }

    void TearDown() override
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        C_TNetworkHelper::SetHelperPath(QString());
        // Set by the automatic discovery test and cleared here, so that it goes even when that
        // test stops early at a failed assertion.
        qunsetenv("https_proxy");
        C_TBackEndClientFixture::TearDown();
    }

    // X, mapping 127.0.0.1:C to B.
    void StartProxy(bool socks5 = false, const QString& user = QString(), const QString& password = QString())
    {
        // The map sends a request for the closed port C to B's HTTPS port. The same address
        // therefore fails directly and works through X, which is what BreakDirectWay builds on.
        C_TProxyPeer::S_TOptions options;
        options.m_socks5 = socks5;
        options.m_user = user;
        options.m_password = password;
        options.m_map << QStringLiteral("127.0.0.1:%1=127.0.0.1:%2").arg(m_closed).arg(m_peer.HttpsPort());
        ASSERT_TRUE(m_x.Start(options)) << m_x.ErrorText().toStdString();
    }

    // The pool's only host on C: the direct way fails, the way through X works.
    void BreakDirectWay() { ASSERT_TRUE(SetApiHosts({QStringLiteral("127.0.0.1:%1").arg(m_closed)})); }

    QString ProxyText() const { return m_main->GetNetworkState()->GetProxyText(); }
    // Reads the configuration file instead of asking the controller, so it shows what was really
    // stored.
    QString Saved(const QString& key) { return TestSupport::StoredValue(m_main->GetClientConf().GetPath(), key); }
    // Flattens each GUI message to "value text", so a whole list can be compared at once, its
    // length included.
    QStringList ProxyMessages(qint32 code = TGuiMessage::CORE_PROXY_DETECTED)
    {
        QStringList out;
        for (const auto& m : m_gui.Messages(code)) out << QString::number(m.value) + " " + m.text;
        return out;
    }

    static QNetworkProxy Applied() { return QNetworkProxy::applicationProxy(); }
    static QString Address(quint16 port) { return QStringLiteral("127.0.0.1:") + QString::number(port); }

    C_TProxyManager* m_proxies = nullptr;
    C_TProxyPeer m_x;
    quint16 m_closed = 0;
    quint16 m_dead = 0;
};

TEST_F(ProxyManager, ApplyProxyKeepsTheOverrideEntryThatWorks)
{
    StartProxy();
    // The order matters for the seed: the dead proxy gets index 0 and X index 1.
    m_proxies->AddProxy(ProxyEntry(m_dead));
    m_proxies->AddProxy(ProxyEntry(m_x.Port()));
    // The dead one first: it is dropped because the direct way works, then X is proven.
    m_proxies->SeedRandom(SeedPickingEntry(0));
    TestSupport::TraceClear();
    C_TProxyNotes library;
    C_TMain::Get()->GetAppInterface()->RegisterCallBack(QStringLiteral("lib"), &library);

    EXPECT_TRUE(m_proxies->ApplyProxy());
    // The callback is a local object, so it is unregistered before the test can leave its scope.
    C_TMain::Get()->GetAppInterface()->ClearCallbacks();
    // Exactly one push is expected: the dead proxy was tried first but never announced to the
    // library.
    EXPECT_EQ(library.m_proxies, QStringList{QStringLiteral("127.0.0.1 %1  ").arg(m_x.Port())});
    EXPECT_EQ(Applied().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(Applied().hostName(), "127.0.0.1");
    EXPECT_EQ(Applied().port(), m_x.Port());
    const QString agent = Applied().header(QNetworkRequest::UserAgentHeader).toString();
    EXPECT_TRUE(QRegularExpression("^GORVANE_[^ ]+_5\\.2$").match(agent).hasMatch()) << agent.toStdString();
    EXPECT_EQ(ProxyText(), Address(m_x.Port()));
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TAppInterface::SendProxySettings(127.0.0.1,%1,)").arg(m_x.Port())), 1);

    const QStringList lines = TestLogLines::TakeLevelAndText();
    const int failed = lines.indexOf("LOG1 C_TProxyManager::SetAndCheckProxy() > failed, check network without proxy.");
    const int ok = lines.indexOf("LOG1 C_TProxyManager::SetAndCheckProxy() > ok, use proxy.");
    EXPECT_GE(failed, 0) << lines.join('\n').toStdString();
    // The failure must be logged before the success, which proves that the dead entry was tried
    // first and the seed had its effect.
    EXPECT_GT(ok, failed);
    EXPECT_FALSE(TestSupport::AnyLineContains(lines, "keep proxy"));
    // The helper program went through X to B.
    EXPECT_FALSE(m_x.TunnelsTo(m_peer.Host()).isEmpty());
}

TEST_F(ProxyManager, AProxyThatFailsIsDroppedWhenTheDirectWayWorksAndKeptWhenNot)
{
    // The pool host is still B itself here, so the check without a proxy succeeds and the dead
    // proxy is removed.
    EXPECT_FALSE(m_proxies->SetAndCheckProxy(ProxyEntry(m_dead)));
    EXPECT_EQ(Applied().type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(ProxyText(), "");

    BreakDirectWay();
    TestLogLines::TakeLevelAndText();
    // True although D is just as dead as before: with neither way working, the proxy stays applied
    // and the result means "a proxy is set", not "the network works".
    EXPECT_TRUE(m_proxies->SetAndCheckProxy(ProxyEntry(m_dead)));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        "LOG1 C_TProxyManager::SetAndCheckProxy() > keep proxy because removing it does not work."));
    EXPECT_EQ(Applied().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(Applied().port(), m_dead);
    EXPECT_EQ(ProxyText(), Address(m_dead));
}

TEST_F(ProxyManager, TheUserSettingsGoThroughManageProxy)
{
    // The two cases cover both proxy types and both forms of the log line, with and without
    // authentication.
    const struct
    {
        bool socks5;
        QString user;
        int type;
        QString line;
    } cases[] = {
        {false, "u", 0, "SIGNIFICANT C_TProxyManager::ManageProxy() > Use Http Proxy 127.0.0.1:%1 use authentication"},
        {true, "", 1, "SIGNIFICANT C_TProxyManager::ManageProxy() > Use Socks5 Proxy 127.0.0.1:%1 no authentication"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // X is started anew for each case, since its type and credentials are fixed by the options
        // given to Start.
        m_x.Stop();
        StartProxy(c.socks5, c.user, c.user.isEmpty() ? QString() : kProxyPassword);
        m_gui.m_calls.clear();
        // Option 17 holds the proxy type and option 16 its port; host, user and password are
        // strings. ApplyProxy finds them with no entry added through AddProxy.
        m_main->SetConfOption(17, c.type);
        m_main->SetConfOption(16, m_x.Port());
        m_main->SetConfString("ProxyHost", "127.0.0.1");
        m_main->SetConfString("ProxyUser", c.user);
        m_main->SetConfString("ProxyPswd", c.user.isEmpty() ? QString() : kProxyPassword);
        TestLogLines::TakeLevelAndText();

        EXPECT_TRUE(m_proxies->ApplyProxy());
        const QStringList lines = TestLogLines::TakeLevelAndText();
        EXPECT_TRUE(lines.contains(c.line.arg(m_x.Port())));
        // The password is in use in the first case, so this proves that it is kept out of the log.
        EXPECT_FALSE(TestSupport::AnyLineContains(lines, kProxyPassword));
        const QList<QJsonObject> tunnels = m_x.TunnelsTo(m_peer.Host());
        ASSERT_FALSE(tunnels.isEmpty());
        if (!c.user.isEmpty()) {
            EXPECT_EQ(tunnels.last().value("user").toString(), "u");
            EXPECT_TRUE(tunnels.last().value("auth_ok").toBool());
        }
        // The GUI gets value 0 and the host and port joined by the field separator, without the
        // user or the password.
        EXPECT_EQ(ProxyMessages(), QStringList{"0 127.0.0.1" + kProxySep + QString::number(m_x.Port())});
    }
}

TEST_F(ProxyManager, DisabledUnknownAndHostlessChoicesLeaveNoProxy)
{
    StartProxy();
    // A working proxy first, which each case below must remove.
    const S_TProxyEntry working = ProxyEntry(m_x.Port());
    struct Case
    {
        const char* name;
        bool enabled;
        S_TProxyEntry entry;
        QStringList lines;  // in this order, among the lines logged
        QString message;
    };
    // Only the host is missing; the port stays, so the GUI text begins with the separator,
    // followed by 8080.
    S_TProxyEntry hostless = ProxyEntry(8080);
    hostless.m_host.clear();
    S_TProxyEntry disabled = ProxyEntry(3128);
    disabled.m_host = "h";
    const Case cases[] = {
        {"disabled", false, disabled, {"LOG1 C_TProxyManager::ManageProxy() > user disable proxy "}, "h" + kProxySep + "3128"},
        {"no host", true, hostless, {"ERROR Http proxy set with no host", "LOG1 No proxy to set"}, kProxySep + "8080"},
        {"type 7", true, ProxyEntry(3128, 7), {"LOG1 No proxy to set"}, "127.0.0.1" + kProxySep + "3128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round: without a proxy in place beforehand, finding none afterwards
        // would prove nothing.
        ASSERT_TRUE(m_proxies->SetAndCheckProxy(working));
        ASSERT_EQ(Applied().port(), m_x.Port());
        m_gui.m_calls.clear();
        // The check of the working proxy has just gone through X, so its tunnels must be cleared
        // before the test can claim that none were opened.
        m_x.Reset();
        TestLogLines::TakeLevelAndText();

        // ManageProxy may write into the entry it is given, as automatic discovery does, so it
        // gets a copy of the constant case.
        S_TProxyEntry entry = c.entry;
        EXPECT_FALSE(m_proxies->ManageProxy(c.enabled, entry));
        EXPECT_EQ(Applied().type(), QNetworkProxy::NoProxy);
        EXPECT_EQ(ProxyText(), "");
        // The message is sent even though no proxy is set, and it carries the host and port that
        // were asked for, for example "h" and 3128 in the disabled case.
        EXPECT_EQ(ProxyMessages(), QStringList{"0 " + c.message});
        const QStringList lines = TestLogLines::TakeLevelAndText();
        int at = -1;
        for (const QString& line : c.lines) {
            // Searching from the line after the last match enforces the order. A missing line
            // gives -1, which fails the check and lets the next search start from the top again.
            const int next = lines.indexOf(line, at + 1);
            EXPECT_GT(next, at) << line.toStdString() << "\n" << lines.join('\n').toStdString();
            at = next;
        }
        // Nothing was checked.
        EXPECT_FALSE(TestSupport::AnyLineContains(lines, "Calling NoluNetwork.exe"));
        EXPECT_TRUE(m_x.Tunnels().isEmpty());
    }

    TestLogLines::TakeLevelAndText();
    // Called directly, an unknown type is refused with one error line and nothing else; the
    // comparison covers the whole log, so a started check would show up too.
    EXPECT_FALSE(m_proxies->SetAndCheckProxy(ProxyEntry(3128, 7)));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{"ERROR C_TProxyManager::SetAndCheckProxy() invalid proxy type 7"});
}

TEST_F(ProxyManager, AutomaticDiscoveryReadsTheSystemConfiguration)
{
    StartProxy();
    // Type 10 selects automatic discovery. The host "h" and port 3128 are placeholders that
    // discovery should replace or give up on.
    m_main->SetConfOption(17, 10);
    m_main->SetConfOption(16, 3128);
    m_main->SetConfString("ProxyHost", "h");

    // Expects a system without a configured proxy; one set on the machine running the test would
    // make this succeed.
    EXPECT_FALSE(m_proxies->ApplyProxy());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 Proxy Mode Auto Fail : No Proxy"));
    // On failure the marker takes the host's place while the configured port 3128 is still
    // reported.
    EXPECT_EQ(ProxyMessages(), QStringList{"0 #NOPROXY#" + kProxySep + "3128"});
    EXPECT_EQ(Applied().type(), QNetworkProxy::NoProxy);

    m_gui.m_calls.clear();
    const QString port = QString::number(m_x.Port());
    // Discovery looks at the environment again on each call, so setting the variable now is enough
    // for the next attempt.
    qputenv("https_proxy", "http://127.0.0.1:" + port.toLatin1());
    S_TProxyEntry entry;
    entry.m_type = C_TProxyManager::kTypeAuto;
    entry.m_host = "h";
    entry.m_port = 3128;
    entry.m_askCredentials = true;
    EXPECT_TRUE(m_proxies->ManageProxy(true, entry));
    const QStringList lines = TestLogLines::TakeLevelAndText();
    const QStringList expected{"LOG1 Proxy Mode Auto Success", "SIGNIFICANT Proxy Mode Auto Host 127.0.0.1",
                               "LOG1 Proxy Mode Auto Port " + port,
                               "SIGNIFICANT C_TProxyManager::ManageProxy() > Use AutoHttp Proxy 127.0.0.1:" + port
                                   + " no authentication"};
    int at = -1;
    for (const QString& line : expected) {
        const int next = lines.indexOf(line, at + 1);
        EXPECT_GT(next, at) << line.toStdString() << "\n" << lines.join('\n').toStdString();
        at = next;
    }
    EXPECT_EQ(entry.m_type, 0);
    EXPECT_EQ(entry.m_host, "127.0.0.1");
    EXPECT_EQ(entry.m_port, m_x.Port());
    // The request to ask for credentials is switched off as well, in line with "no authentication"
    // in the log.
    EXPECT_FALSE(entry.m_askCredentials);
    EXPECT_EQ(ProxyMessages(), QStringList{"0 127.0.0.1" + kProxySep + port});

    // ApplyProxy remembers nothing of what it found.
    EXPECT_TRUE(m_proxies->ApplyProxy());
    // The discovered address went into the applied proxy only; the stored settings still say "h"
    // and 3128, so a later run discovers afresh.
    EXPECT_EQ(m_main->GetConfString("ProxyHost"), "h");
    EXPECT_EQ(m_main->GetConfOption(16), 3128u);
}

TEST_F(ProxyManager, CredentialsAreAskedForTriedAndKeptOnlyOnceTheyWork)
{
    StartProxy(false, "u", "pw");
    // With no direct way, a proxy that fails for lack of credentials is kept instead of dropped,
    // and that is why the first ApplyProxy below returns true.
    BreakDirectWay();
    const quint16 port = m_x.Port();
    const QString address = Address(port);
    // There are two pairs of keys for each proxy address: the dialog's answer waits under the
    // "_dialog_" keys, and a pair that has worked is kept under the other two.
    const QString dialogLogin = address + "_dialog_ask_proxy_credentials_login";
    const QString dialogPassword = address + "_dialog_ask_proxy_credentials_pwd";
    const QString askLogin = address + "_ask_proxy_credentials_login";
    const QString askPassword = address + "_ask_proxy_credentials_pwd";
    m_proxies->AddProxy(ProxyEntry(port, C_TProxyManager::kTypeHttp, QString(), QString(), true));

    // Nothing stored: the user is asked, and the proxy stays without credentials.
    EXPECT_TRUE(m_proxies->ApplyProxy());
    // The request to the user carries the port as its value and the host as its text.
    EXPECT_EQ(ProxyMessages(TGuiMessage::CORE_PROXY_CREDENTIALS), QStringList{QString::number(port) + " 127.0.0.1"});
    EXPECT_EQ(Applied().port(), port);
    EXPECT_EQ(Applied().user(), "");

    // What the dialog stored is tried, then kept as proven.
    m_main->SetConfString(dialogLogin, "u", true);
    m_main->SetConfString(dialogPassword, "pw", true);
    m_gui.m_calls.clear();
    EXPECT_TRUE(m_proxies->ApplyProxy());
    EXPECT_EQ(Applied().user(), "u");
    EXPECT_EQ(ProxyText(), address);
    EXPECT_EQ(Saved(askLogin), "u");
    EXPECT_EQ(Saved(askPassword), "pw");
    // Once proven, the pair has moved: the dialog keys are empty in the file, so the same answer
    // is not tried as a new one again.
    EXPECT_EQ(Saved(dialogLogin), "");
    EXPECT_EQ(Saved(dialogPassword), "");
    EXPECT_TRUE(ProxyMessages(TGuiMessage::CORE_PROXY_CREDENTIALS).isEmpty());

    // The next application takes the proven pair.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // Clears the earlier tunnels, so those read below belong to the run that uses the stored pair.
    m_x.Reset();
    EXPECT_TRUE(m_proxies->ApplyProxy());
    EXPECT_EQ(Applied().user(), "u");
    // The helper asked X for the pool's host, which only X reaches.
    const QList<QJsonObject> tunnels = m_x.TunnelsTo(Address(m_closed));
    // One authenticated tunnel is enough, so the check does not depend on how many connections
    // were made or in which order.
    EXPECT_TRUE(std::any_of(tunnels.cbegin(), tunnels.cend(), [](const QJsonObject& t) {
        return t.value("user").toString() == "u" && t.value("auth_ok").toBool();
    }));

    // A wrong pair from the dialog is erased, and no proxy remains.
    m_main->RemoveConf(askLogin);
    m_main->RemoveConf(askPassword);
    m_main->SetConfString(dialogLogin, "u", true);
    m_main->SetConfString(dialogPassword, "wrong", true);
    // Unlike the dead proxy in the test above, this one is removed even though the direct way is
    // still broken: a rejected pair from the dialog leaves neither credentials nor proxy behind.
    EXPECT_FALSE(m_proxies->SetAndCheckProxy(ProxyEntry(port, C_TProxyManager::kTypeHttp, QString(), QString(), true)));
    EXPECT_EQ(Saved(dialogLogin), "");
    EXPECT_EQ(Saved(dialogPassword), "");
    EXPECT_EQ(Applied().type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(ProxyText(), "");
}

TEST_F(ProxyManager, FaultsOfTheProxyCountAsAProxyThatDoesNotWork)
{
    StartProxy(false, "u", "pw");
    // A stalled proxy never answers, so the helper's time limit is what ends that case; three
    // seconds keeps the test short.
    m_main->GetNetworkManager()->SetHelperTimeoutMs(3000);
    for (const char* fault : {"refuse", "502", "auth_loop", "stall", "drop", "garbage"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(m_x.Reset());
        ASSERT_TRUE(m_x.SetFault(fault));
        TestLogLines::TakeLevelAndText();
        // The credentials are right and the direct way works, so the fault alone causes the
        // failure, and the proxy is dropped each time.
        EXPECT_FALSE(m_proxies->SetAndCheckProxy(ProxyEntry(m_x.Port(), C_TProxyManager::kTypeHttp, "u", "pw")));
        EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
            "LOG1 C_TProxyManager::SetAndCheckProxy() > failed, check network without proxy."));
        EXPECT_EQ(Applied().type(), QNetworkProxy::NoProxy);
        m_x.Release();
    }
}

TEST_F(ProxyManager, NothingIsCheckedWhileTheControllerStops)
{
    StartProxy();
    m_proxies->AddProxy(ProxyEntry(m_x.Port()));
    // A recognisable proxy on the dead port: any attempt to set or clear the application proxy
    // would change it, and the comparison below would notice.
    QNetworkProxy before(QNetworkProxy::HttpProxy, "127.0.0.1", m_dead);
    QNetworkProxy::setApplicationProxy(before);
    m_main->RequestStop();

    EXPECT_FALSE(m_proxies->ApplyProxy());
    // Both entry points are tried, the choice among the added entries and the direct call. X
    // works, so either would succeed if the stop request were ignored.
    EXPECT_FALSE(m_proxies->SetAndCheckProxy(ProxyEntry(m_x.Port())));
    EXPECT_EQ(Applied(), before);
    EXPECT_FALSE(TestSupport::AnyLineContains(TestLogLines::TakeLevelAndText(), "Calling NoluNetwork.exe"));
    EXPECT_TRUE(m_x.Tunnels().isEmpty());
}

TEST_F(ProxyManager, TheClientsOwnRequestsGoThroughTheProxy)
{
    // N: a name only X maps to B, so a request that reaches B under it went through X.
    const QString name = QStringLiteral("backend.test:%1").arg(m_peer.HttpsPort());
    // Four rounds: HTTP and SOCKS5, each with and without credentials, with X, the pool host and
    // the application proxy set up anew every time.
    for (const bool socks5 : {false, true}) {
        for (const bool credentials : {true, false}) {
            SCOPED_TRACE(std::to_string(socks5) + std::to_string(credentials));
            m_x.Stop();
            C_TProxyPeer::S_TOptions options;
            options.m_socks5 = socks5;
            if (credentials) {
                options.m_user = "u";
                options.m_password = kProxyPassword;
            }
            options.m_map << name + "=127.0.0.1:" + QString::number(m_peer.HttpsPort());
            ASSERT_TRUE(m_x.Start(options)) << m_x.ErrorText().toStdString();
            ASSERT_TRUE(SetApiHosts({name}));
            // Forgets the requests of earlier rounds, so that exactly one account read can be
            // expected below.
            ASSERT_TRUE(m_peer.Reset());
            m_be->RetireHttp();
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));

            EXPECT_TRUE(m_proxies->SetAndCheckProxy(ProxyEntry(m_x.Port(), socks5 ? C_TProxyManager::kTypeSocks5 : 0,
                                                          credentials ? "u" : "", credentials ? kProxyPassword : "")));
            EXPECT_EQ(m_be->ReadAccount(), 0);
            const QList<QJsonObject> reads = m_peer.Requests("users/readaccount", "GET");
            ASSERT_EQ(reads.size(), 1);
            // The Host header keeps the name, not the loopback address X maps it to, so the
            // request was made for the name.
            EXPECT_EQ(reads[0].value("headers").toObject().value("Host").toString(), name);
            const QList<QJsonObject> tunnels = m_x.TunnelsTo(name);
            ASSERT_FALSE(tunnels.isEmpty());
            const QJsonObject last = tunnels.last();
            if (socks5) {
                // The proxy was given the name and not an address, so the client did not try to
                // resolve it itself, which would fail for a name only X knows.
                EXPECT_EQ(last.value("address_type").toString(), "name");
            } else {
                // An HTTP proxy sees the client's user agent on the tunnel request; SOCKS5 has no
                // such header, so this is checked for HTTP alone.
                EXPECT_TRUE(QRegularExpression("^GORVANE_[^ ]+_5\\.2$").match(last.value("user_agent").toString()).hasMatch())
                    << last.value("user_agent").toString().toStdString();
            }
            if (credentials) {
                EXPECT_EQ(last.value("user").toString(), "u");
                EXPECT_TRUE(last.value("auth_ok").toBool());
                if (socks5) {
                    // In SOCKS5, method 2 is authentication by user name and password.
                    EXPECT_EQ(last.value("method").toInt(), 2);
                }
            }

            // The scripts' requests take the same way.
            C_TExternalHttp scripts;
            // The answer arrives later as a posted event. Counting the events first lets the wait
            // recognise the new one among those of earlier rounds.
            const int before = m_main->GetEventManager()->GetPosted().size();
            const int number = scripts.Request("https://" + name + "/assets/ping.txt", "GET", {}, {}, QString());
            // The requester is created in each round, so its first request is number 1 every time;
            // the event must carry the same number back.
            ASSERT_EQ(number, 1);
            ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return m_main->GetEventManager()->GetPosted().size() > before; }));
            const TEvent event = m_main->GetEventManager()->GetPosted().last();
            EXPECT_EQ(event.m_type, TScriptEvent::RequestResult);
            EXPECT_EQ(event.m_value, number);
            // The second value is the HTTP status and the text is the body, so the script's
            // request reached B and its answer came back through X.
            EXPECT_EQ(event.m_value2, 200);
            EXPECT_EQ(event.m_text, "pong");
            EXPECT_EQ(m_peer.Requests("/assets/ping.txt", "GET").last().value("headers").toObject().value("Host").toString(),
                      name);
        }
    }
}
