#include "c_tproxymanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

#include <QStringList>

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
    // No check runs, so no proxy is detected.
    const QStringList detected = C_TArmedAnswers::Answer<QStringList>("C_TProxyManager::ManageProxy", {});
    if (detected.size() == 2) {
        entry.m_type = 0;
        entry.m_host = detected[0];
        entry.m_port = detected[1].toUShort();
    }
    return true;
}
