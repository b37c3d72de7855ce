#pragma once
#include "c_tmutexlocker.h"
#include "s_tproxyentry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <random>

class QNetworkProxy;

// Decides whether the client's traffic goes direct or through an HTTP or SOCKS 5 proxy, and
// which one: the entries of "network.conf" first, in random order, then the user's settings.
// A proxy is kept only when the HTTPS check passes through it, or when the direct way fails
// too. The choice is the process-wide application proxy.
//
// Threads: the GUI thread (the proxy command), a thread of the start's own and the
// network-state thread (each full check) call it. The entry list is filled at start and guarded by its own mutex; the
// application proxy is guarded by Qt itself.
class C_TProxyManager
{
public:
    Q_DISABLE_COPY(C_TProxyManager)
    // Entry types as the settings and the proxy command give them.
    static constexpr quint8 kTypeHttp = 0;
    static constexpr quint8 kTypeSocks5 = 1;
    static constexpr quint8 kTypeAuto = 10;
    // The host that message 58 carries when discovery found nothing.
    static inline const QString kNoProxyHost = QStringLiteral("#NOPROXY#");

    C_TProxyManager();
    ~C_TProxyManager();

    void AddProxy(const S_TProxyEntry& entry);
    QList<S_TProxyEntry> GetEntries() const;

    // The override entries in random order, then the user's settings through ManageProxy.
    // True when a proxy is in use and works.
    bool ApplyProxy();
    // ApplyProxy on a thread of its own while the calling thread runs its events, so that
    // the window keeps drawing through the checks (each one may take seconds); the same
    // result, order and lines.
    bool ApplyProxyWhileRunningEvents();
    // One proxy choice: discovery for type 10 (the entry then becomes type 0 with the host and
    // port found), the check for 0 and 1. The ask-credentials flag is always cleared. Sends
    // message 58 with the host and port. False means no proxy in use.
    bool ManageProxy(bool enabled, S_TProxyEntry& entry);
    // Sets the proxy and checks HTTPS through it; dropped when the direct way works, kept when
    // it does not. Asks for or tries the credentials of an entry that wants them.
    bool SetAndCheckProxy(const S_TProxyEntry& entry);
    // The system's proxy for the back end's first default host: true with host and port.
    bool FindSystemProxy(QString& host, quint16& port);

    // "GORVANE_" + the system's name + "_5.2": the proxy's User-Agent header.
    QByteArray GetAgent() const { return m_agent; }
    // Restarts ApplyProxy's random source from a seed, so that tests know the order.
    void SeedRandom(quint32 seed);

private:
    // The application proxy for an entry of type 0 or 1.
    QNetworkProxy MakeProxy(const S_TProxyEntry& entry) const;
    // The network-state thread's HTTPS check; false in unplugged mode and without a checker.
    bool CheckHttps() const;
    // Tries stored or typed credentials of an entry that asks for them (result: keep going).
    bool TryCredentials(S_TProxyEntry& entry, const QString& address);
    void SetProxyText(const QString& text) const;
    // The direct way: no application proxy, no proxy text.
    void DropProxy() const;
    static bool IsStopping();

    mutable C_TMutex m_mutex;
    QList<S_TProxyEntry> m_entries TGUARDED_BY(m_mutex);
    std::mt19937 m_random TGUARDED_BY(m_mutex){std::random_device{}()};
    const QByteArray m_agent;
};
