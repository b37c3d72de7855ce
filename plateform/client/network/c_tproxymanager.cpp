#include "c_tproxymanager.h"

#include "c_tcalltrace.h"

C_TProxyManager::~C_TProxyManager()
{
    TSTANDIN(QStringLiteral("C_TProxyManager::~C_TProxyManager"));
}

void C_TProxyManager::AddProxy(const S_TProxyEntry& entry)
{
    TSTANDIN(QStringLiteral("C_TProxyManager::AddProxy(%1:%2)").arg(entry.m_host).arg(entry.m_port));
    m_entries.append(entry);
}

bool C_TProxyManager::ApplyProxy()
{
    TSTANDIN(QStringLiteral("C_TProxyManager::ApplyProxy"));
    return false;
}

bool C_TProxyManager::ManageProxy(bool enabled, S_TProxyEntry& entry)
{
    TSTANDIN(QStringLiteral("C_TProxyManager::ManageProxy(%1,%2,%3,%4)")
                 .arg(C_TCallTrace::Bool(enabled), entry.m_host)
                 .arg(entry.m_port)
                 .arg(entry.m_type));
    entry.m_askCredentials = false;
    if (m_rewriteArmed) {
        m_rewriteArmed = false;
        entry.m_type = 0;
        entry.m_host = m_rewriteHost;
        entry.m_port = m_rewritePort;
    }
    return true;
}

void C_TProxyManager::SetNextRewrite(const QString& host, quint16 port)
{
    m_rewriteArmed = true;
    m_rewriteHost = host;
    m_rewritePort = port;
}
