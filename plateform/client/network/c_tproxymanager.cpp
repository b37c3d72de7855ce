/*
 * Chooses the proxy the whole process uses for its network traffic and proves it with an HTTPS
 * check. ApplyProxy tries the added entries in random order and, when none is accepted, hands the
 * configured proxy to ManageProxy, which resolves its type and reports the outcome to the GUI.
 * Both paths end in SetAndCheckProxy, which installs a candidate as Qt's application proxy, checks
 * it, and compares with a direct connection. That application proxy is process-wide state, while
 * the mutex covers just the entry list and the random generator. Stop requests are polled between
 * the slow network checks.
 */
#include "c_tproxymanager.h"

#include "c_tappinterface.h"
#include "c_tcalltrace.h"
#include "c_tdeploymentsettings.h"
#include "c_thttp.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "s_tguiproxydetected.h"
#include "tconfoptions.h"
#include "tguimessagecodes.h"
#include "tlog.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <limits>
#include <memory>

namespace {
// Doubles as the prefix of the stored credential keys in TryCredentials, so host "proxy" with port
// 3128 gives "proxy:3128". A changed format would leave pairs saved under the old keys unread.
QString ProxyAddress(const QString& host, quint16 port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

// A stored pair counts only when both halves are set.
bool ReadCredentialPair(C_TMain* main, const QString& loginKey, const QString& passwordKey, QString& login, QString& password)
{
    // Both outputs are written even when the answer is false, so a caller may be left with half a
    // pair.
    login = main->GetConfString(loginKey);
    password = main->GetConfString(passwordKey);
    return !login.isEmpty() && !password.isEmpty();
}
}  // namespace

C_TProxyManager::C_TProxyManager()
    : m_agent(C_THttp::UserAgent())
{
}

C_TProxyManager::~C_TProxyManager()
{
    TTRACE(QStringLiteral("C_TProxyManager::~C_TProxyManager"));
}

void C_TProxyManager::AddProxy(const S_TProxyEntry& entry)
{
    C_TMutexLocker lock(&m_mutex);
    m_entries.append(entry);
}

QList<S_TProxyEntry> C_TProxyManager::GetEntries() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_entries;
}

void C_TProxyManager::SeedRandom(quint32 seed)
{
    C_TMutexLocker lock(&m_mutex);
    m_random.seed(seed);
}

// Without a main object the answer is false, so work goes on.
bool C_TProxyManager::IsStopping()
{
    C_TMain* main = C_TMain::Get();
    return main && (main->IsStopRequested() || main->IsStopped());
}

void C_TProxyManager::SetProxyText(const QString& text) const
{
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkState* state = main ? main->GetNetworkState() : nullptr) state->SetProxyText(text);
}

// Direct connections and an empty proxy text are set together, so the network state doesn't go on
// naming a proxy that is no longer applied.
void C_TProxyManager::DropProxy() const
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SetProxyText(QString());
}

// Unplugged mode, a missing main object and a missing network manager count as a failed check. In
// these cases both checks of SetAndCheckProxy fail, which leads it to keep the proxy.
bool C_TProxyManager::CheckHttps() const
{
    C_TMain* main = C_TMain::Get();
    if (!main || main->IsUnpluggedMode()) return false;
    C_TNetworkManager* network = main->GetNetworkManager();
    return network && network->CheckHttpsAccessFromAnyThread();
}

// Any type but SOCKS5 becomes an HTTP proxy here; SetAndCheckProxy refuses other types before it
// calls this.
QNetworkProxy C_TProxyManager::MakeProxy(const S_TProxyEntry& entry) const
{
    QNetworkProxy proxy(entry.m_type == kTypeSocks5 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
                        entry.m_host, entry.m_port, entry.m_user, entry.m_password);
    proxy.setHeader(QNetworkRequest::UserAgentHeader, QString::fromUtf8(m_agent));
    return proxy;
}

bool C_TProxyManager::ApplyProxy()
{
    TTRACE(QStringLiteral("C_TProxyManager::ApplyProxy"));
    if (IsStopping()) return false;

    // Works on a copy, so entries added meanwhile wait for the next call and the mutex isn't held
    // during network checks.
    QList<S_TProxyEntry> left = GetEntries();
    while (!left.isEmpty()) {
        int index = 0;
        {
            C_TMutexLocker lock(&m_mutex);
            // The loop condition keeps the divisor above zero. With 3 entries left, a draw of 7
            // gives index 1; takeAt then removes that entry, so it isn't drawn again.
            index = int(m_random() % quint32(left.size()));
        }
        if (SetAndCheckProxy(left.takeAt(index))) return true;
        // A false answer may also mean a stop request; leaving here avoids going on to the
        // configured proxy and its message to the GUI.
        if (IsStopping()) return false;
    }

    C_TMain* main = C_TMain::Get();
    if (!main) return false;
    S_TProxyEntry entry;
    const quint32 type = main->GetConfOption(TConfOption::PROXY_TYPE);
    // A value no type has stays unknown rather than wrapping onto a known one.
    entry.m_type = type <= std::numeric_limits<quint8>::max() ? quint8(type) : std::numeric_limits<quint8>::max();
    entry.m_host = main->GetConfString(QStringLiteral("ProxyHost"));
    entry.m_user = main->GetConfString(QStringLiteral("ProxyUser"));
    entry.m_password = main->GetConfString(QStringLiteral("ProxyPswd"));
    const quint32 port = main->GetConfOption(TConfOption::PROXY_PORT);
    // A port that doesn't fit becomes 0 instead of wrapping: 65616 would otherwise turn into 80.
    entry.m_port = port <= std::numeric_limits<quint16>::max() ? quint16(port) : 0;
    const bool enabled = main->GetConfOption(TConfOption::PROXY_ENABLE) == 1;
    return ManageProxy(enabled, entry);
}

// Runs the blocking checks on a worker thread while the calling thread keeps handling events, and
// returns only once the worker has ended, since the worker writes to a local variable.
bool C_TProxyManager::ApplyProxyWhileRunningEvents()
{
    std::atomic<bool> result{false};
    bool finished = false;
    const std::unique_ptr<QThread> worker(QThread::create([this, &result] { result = ApplyProxy(); }));
    QEventLoop loop;
    // With the loop as context object the lambda is queued to the calling thread, so the plain
    // bool is touched by one thread only and its event also wakes processEvents.
    QObject::connect(worker.get(), &QThread::finished, &loop, [&finished] { finished = true; });
    worker->start();
    // Messages the checks send to the window arrive here, before the thread's end, in order.
    while (!finished) loop.processEvents(QEventLoop::WaitForMoreEvents);
    // The finished signal comes shortly before the thread really ends, and a QThread must not be
    // deleted while it still runs.
    worker->wait();
    return result;
}

// The entry is also an output: automatic mode overwrites its host, port and type with what was
// found. The local host and port hold what the GUI is told.
bool C_TProxyManager::ManageProxy(bool enabled, S_TProxyEntry& entry)
{
    const quint8 type = entry.m_type;
    QString host = entry.m_host;
    const QString user = entry.m_user;
    quint16 port = entry.m_port;
    // Keeps SetAndCheckProxy out of TryCredentials, so a configured proxy is used with the user
    // and password it came with.
    entry.m_askCredentials = false;
    bool result = true;
    QString mode;

    if (!enabled) {
        TLOG1(QStringLiteral("C_TProxyManager::ManageProxy() > user disable proxy "));
        result = false;
    } else {
        switch (type) {
        case kTypeAuto: {
            mode = QStringLiteral("Auto");
            QString foundHost;
            quint16 foundPort = 0;
            if (FindSystemProxy(foundHost, foundPort)) {
                TLOG1(QStringLiteral("Proxy Mode Auto Success"));
                TLOG_SIGNIFICANT(QStringLiteral("Proxy Mode Auto Host ") + foundHost);
                TLOG1(QStringLiteral("Proxy Mode Auto Port ") + QString::number(foundPort));
                host = foundHost;
                port = foundPort;
                entry.m_host = foundHost;
                entry.m_port = foundPort;
                // SetAndCheckProxy accepts only HTTP and SOCKS5, so the automatic type has to be
                // replaced before the check.
                entry.m_type = kTypeHttp;
            } else {
                TLOG1(QStringLiteral("Proxy Mode Auto Fail : No Proxy"));
                // Meant for the GUI message only; the false result keeps this host from being
                // applied.
                host = kNoProxyHost;
                result = false;
            }
            break;
        }
        case kTypeHttp:
            // Without a host nothing can be checked: no proxy, and the caller hears so.
            if (host.isEmpty()) {
                TLOG_ERROR(QStringLiteral("Http proxy set with no host"));
                result = false;
            }
            break;
        case kTypeSocks5: break;
        default: result = false; break;
        }

        if (!host.isEmpty() && result) {
            const bool http = type == kTypeHttp || type == kTypeAuto;
            TLOG_SIGNIFICANT(QStringLiteral("C_TProxyManager::ManageProxy() > Use ") + mode
                             + (http ? QStringLiteral("Http Proxy ") : QStringLiteral("Socks5 Proxy ")) + ProxyAddress(host, port)
                             + (user.isEmpty() ? QStringLiteral(" no authentication") : QStringLiteral(" use authentication")));
            result = SetAndCheckProxy(entry);
        } else {
            TLOG1(QStringLiteral("No proxy to set"));
        }
    }

    if (!result) {
        // Also covers the cases that never reached a check, such as a disabled proxy or an unknown
        // type, where an earlier proxy could still be applied.
        DropProxy();
    }
    if (C_TMain* main = C_TMain::Get())
        main->SendToGUI(TGuiMessage::CORE_PROXY_DETECTED, 0, S_TGuiProxyDetected(host, port).ToText());
    return result;
}

// Asks for the proxy of an HTTPS request to the first API host, because system rules can depend on
// the target. The outputs are written only when the answer is true.
bool C_TProxyManager::FindSystemProxy(QString& host, quint16& port)
{
    const QStringList defaults = C_TDeploymentSettings::GetApiHosts();
    const QString first = defaults.isEmpty() ? QString() : defaults.first();
    const QNetworkProxyQuery query(QUrl(QStringLiteral("https://") + first), QNetworkProxyQuery::UrlRequest);
    const QList<QNetworkProxy> answers = QNetworkProxyFactory::systemProxyForQuery(query);
    for (const QNetworkProxy& answer : answers) {
        // A direct connection is listed as an answer without a port, so it is passed over.
        if (answer.port() == 0) continue;
        host = answer.hostName();
        port = answer.port();
        return true;
    }
    // Affects the whole process beyond this call, until the next setApplicationProxy, in
    // SetAndCheckProxy or DropProxy, overrides it.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    const QNetworkProxy application = QNetworkProxy::applicationProxy();
    if (application.hostName().isEmpty() || application.port() == 0) return false;
    host = application.hostName();
    port = application.port();
    return true;
}

// Called with the proxy applied after both checks failed. Saved credentials come first, then typed
// ones, and otherwise the GUI is asked. False makes the caller refuse the proxy; true keeps it,
// which without a main object or after asking doesn't mean any credentials passed.
bool C_TProxyManager::TryCredentials(S_TProxyEntry& entry, const QString& address)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return true;
    const QString askLogin = address + QStringLiteral("_ask_proxy_credentials_login");
    const QString askPassword = address + QStringLiteral("_ask_proxy_credentials_pwd");
    const QString dialogLogin = address + QStringLiteral("_dialog_ask_proxy_credentials_login");
    const QString dialogPassword = address + QStringLiteral("_dialog_ask_proxy_credentials_pwd");
    QString login;
    QString password;

    if (ReadCredentialPair(main, askLogin, askPassword, login, password)) {
        entry.m_user = login;
        entry.m_password = password;
        QNetworkProxy::setApplicationProxy(MakeProxy(entry));
        // A failure leaves this proxy applied: the network may simply be down.
        return CheckHttps();
    }
    if (ReadCredentialPair(main, dialogLogin, dialogPassword, login, password)) {
        entry.m_user = login;
        entry.m_password = password;
        QNetworkProxy::setApplicationProxy(MakeProxy(entry));
        const bool ok = CheckHttps();
        // Typed credentials are kept only once they passed a check.
        if (ok) {
            main->SetConfString(askLogin, login, true);
            main->SetConfString(askPassword, password, true);
        }
        // The typed pair is cleared whatever the check said, so it is tried once only.
        main->SetConfString(dialogLogin, QString(), true);
        main->SetConfString(dialogPassword, QString(), true);
        if (!ok) {
            DropProxy();
        }
        return ok;
    }
    // Doesn't wait for an answer: the proxy stays applied as it is, and a typed pair is picked up
    // by a later call.
    main->SendToGUI(TGuiMessage::CORE_PROXY_CREDENTIALS, entry.m_port, entry.m_host);
    return true;
}

// True means the proxy is in use, not that it passed: when the direct connection fails too,
// nothing shows the proxy to be at fault and it is kept.
bool C_TProxyManager::SetAndCheckProxy(const S_TProxyEntry& given)
{
    if (IsStopping()) return false;
    if (given.m_type != kTypeHttp && given.m_type != kTypeSocks5) {
        TLOG_ERROR(QStringLiteral("C_TProxyManager::SetAndCheckProxy() invalid proxy type ") + QString::number(given.m_type));
        return false;
    }
    // TryCredentials fills in this copy, so the plugins receive the credentials finally used while
    // the caller's entry stays unchanged.
    S_TProxyEntry entry = given;
    const QString address = ProxyAddress(entry.m_host, entry.m_port);
    const QNetworkProxy proxy = MakeProxy(entry);
    QNetworkProxy::setApplicationProxy(proxy);

    if (!CheckHttps()) {
        DropProxy();
        TLOG1(QStringLiteral("C_TProxyManager::SetAndCheckProxy() > failed, check network without proxy."));
        // The direct connection works, so the proxy is refused and the process stays without one.
        if (CheckHttps()) return false;
        if (IsStopping()) return false;
        TLOG1(QStringLiteral("C_TProxyManager::SetAndCheckProxy() > keep proxy because removing it does not work."));
        QNetworkProxy::setApplicationProxy(proxy);
        SetProxyText(address);
        if (entry.m_askCredentials && !TryCredentials(entry, address)) return false;
    }

    TLOG1(QStringLiteral("C_TProxyManager::SetAndCheckProxy() > ok, use proxy."));
    if (IsStopping()) return false;
    SetProxyText(address);
    C_TMain* main = C_TMain::Get();
    if (C_TAppInterface* plugins = main ? main->GetAppInterface() : nullptr)
        plugins->SendProxySettings(entry.m_host, entry.m_port, entry.m_user, entry.m_password);
    return true;
}
