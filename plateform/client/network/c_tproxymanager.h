#pragma once
#include "s_tproxyentry.h"

#include <QList>
#include <QString>

// The proxy manager: the configured proxy entries and the proxy check. The body is a
// stand-in until the proxy check is built: it keeps the entries, detects no proxy (the entry
// stays as given), applies none, and traces its calls
// (never a password).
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
    // Records "C_TProxyManager::ManageProxy(enabled,host,port,type)" and clears the entry's
    // ask-credentials flag; a detected proxy {host, port} replaces host and port and sets the
    // type to 0. True.
    bool ManageProxy(bool enabled, S_TProxyEntry& entry);

private:
    QList<S_TProxyEntry> m_entries;
};
