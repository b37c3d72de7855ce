#include "c_tmain.h"

#include "c_tclock.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "i_tadmingui.h"
#include "tlog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <cstdlib>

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

void C_TMain::SendToGUI(qint32 code, qint64 value, const QString& text)
{
    if (m_gui) m_gui->MessageFromCore(code, value, text);
}

void C_TMain::SendToGUIAsynch(qint32 code, const QString& text)
{
    if (m_gui) m_gui->MessageFromCoreForceAsynch(code, 0, text);
}

void C_TMain::SaveScreenshotToGUI(qint32 action, const QPixmap& pixmap)
{
    if (m_gui) m_gui->SaveScreenshot(action, pixmap);
}

void C_TMain::SetProgress(int percent)
{
    for (int v = m_progress; v < percent; ++v) {
        SendToGUI(44, v, QString());
        // Lets the window paint each step of the bar.
        QCoreApplication::processEvents();
        C_TClock::SleepMs(1);
    }
    m_progress = percent;
}

void C_TMain::SetMaintenanceMode(bool on)
{
    // Maintenance over: check for an application upgrade within seconds, not after 15 min.
    if (m_maintenance && !on) m_upgradeCheckCountdown = (std::rand() % 900) * 10;
    m_maintenance = on;
    m_maintenanceCountdown = (std::rand() % 900) * 1000;
    SendToGUI(49, on ? 1 : 0, QString());
}

void C_TMain::SetLinkToJoin(const QString& link, const QString& password)
{
    TLOG1(QStringLiteral("C_TMain::SetLinkToJoin > ") + link);
    const qint64 now = C_TClock::WallMs();
    if (m_inTable) {
        if (now - m_lastLinkInTableMs > 1000) SendToGUI(94, 0, QString());
        m_lastLinkInTableMs = now;
        return;
    }
    m_lastLinkInTableMs = now;
    m_pendingLink = link;
    m_joinPassword = password;
    m_meetingRequestText.clear();
}

void C_TMain::SetPrivatePackage(const QString& name)
{
    TLOG1(QStringLiteral("C_TMain::SetPrivatePackage > ") + name);
    m_meetingRequestPackage = name;
}

void C_TMain::SetArgsSaveToLoad(const QString& path)
{
    TLOG1(QStringLiteral("SetArgsSaveToLoad > ") + path);
    if (path.isEmpty() || !path.endsWith(QLatin1String(".nlso"))) return;
    m_pendingProjectPath = path;
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    QFile lock(paths->GetUserDataFolder() + QStringLiteral("toLoad.lock"));
    if (!lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    lock.write(path.toUtf8());
}

void C_TMain::LogUI(const QString& text)
{
    TLOG1(QStringLiteral("UI ") + text);
}

void C_TMain::SetAuthToken(const QString& token)
{
    // A hand-over can arrive after the back-end client was deleted at shutdown.
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    backEnd->SetAuthToken(token);
}
