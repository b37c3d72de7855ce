#include "c_tmain.h"

#include "c_tnolube.h"

#include <QMutexLocker>

namespace {
C_TMain* g_main = nullptr;
}

C_TMain* C_TMain::Create()
{
    if (!g_main) g_main = new C_TMain();
    return g_main;
}

C_TMain* C_TMain::Get()
{
    return g_main;
}

QString C_TMain::MakeConfKey(int n)
{
    return QStringLiteral("#%1#").arg(n);
}

quint32 C_TMain::GetConfOption(int n)
{
    const QString key = MakeConfKey(n);
    if (!m_clientConf.Contains(key)) return 0;
    bool ok = false;
    const qulonglong value = m_clientConf.Value(key).toULongLong(&ok);
    return ok ? static_cast<quint32>(value & 0xFFFFFFFFu) : 0;
}

void C_TMain::SetConfOption(int n, int value, bool save)
{
    SetConfString(MakeConfKey(n), QString::number(value), save);
}

QString C_TMain::GetConfString(const QString& key)
{
    return m_clientConf.Contains(key) ? m_clientConf.Value(key) : QString();
}

void C_TMain::SetConfString(const QString& key, const QString& value, bool save)
{
    m_clientConf.Value(key) = value;
    if (save) m_clientConf.Save();
}

bool C_TMain::IsInPackageDev(const QString&)
{
    return false;
}

void C_TMain::SetPendingLog(const QString& key, const QString& value)
{
    if (!m_infoMapMutex.tryLock()) return;
    m_pendingLogs.insert(key, value);
    m_hasPendingLogs = true;
    m_infoMapMutex.unlock();
}

QMap<QString, QString> C_TMain::GetPendingLogs()
{
    QMutexLocker lock(&m_infoMapMutex);
    return m_pendingLogs;
}

void C_TMain::FlushPendingLogs()
{
    if (!m_hasPendingLogs.load()) return;
    QMap<QString, QString> pending;
    {
        QMutexLocker lock(&m_infoMapMutex);
        pending.swap(m_pendingLogs);
        m_hasPendingLogs = false;
    }
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) backEnd->LogInfo(it.key(), it.value());
}
