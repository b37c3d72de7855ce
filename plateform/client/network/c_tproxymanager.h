#pragma once
#include "s_tproxyentry.h"

#include <QList>
#include <QString>

// The proxy manager: the configured proxy entries and the proxy check. The body is a
// stand-in until the proxy check is built: it keeps the entries and records its calls
// (never a password) in the placeholder journal.
class C_TProxyManager
{
public:
    Q_DISABLE_COPY(C_TProxyManager)
    C_TProxyManager() = default;
    ~C_TProxyManager();

    // Records "C_TProxyManager::AddProxy(host:port)".
    void AddProxy(const S_TProxyEntry& entry);
    QList<S_TProxyEntry> GetEntries() const { return m_entries; }
    // Records; false.
    bool ApplyProxy();
    // Records "C_TProxyManager::ManageProxy(enabled,host,port,type)", clears the entry's
    // ask-credentials flag, applies an armed rewrite; true.
    bool ManageProxy(bool enabled, S_TProxyEntry& entry);
    // Tests: the next ManageProxy replaces host and port and sets the type to 0.
    void SetNextRewrite(const QString& host, quint16 port);

private:
    QList<S_TProxyEntry> m_entries;
    bool m_rewriteArmed = false;
    QString m_rewriteHost;
    quint16 m_rewritePort = 0;
};
