// Interim version: lines and pending list only; throttles, rotation and archives follow.
#include "c_tlogfile.h"

#include "tinstancecounters.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QDebug>

namespace {
std::atomic<C_TLogFile*> g_log{nullptr};
std::atomic<bool> g_shutDown{false};
QMutex g_createMutex;
}

C_TLogFile* C_TLogFile::GetInstance()
{
    if (g_shutDown.load()) return nullptr;
    C_TLogFile* log = g_log.load();
    if (log) return log;
    QMutexLocker lock(&g_createMutex);
    if (!g_log.load()) {
        g_log.store(new C_TLogFile());
        CountInstanceCreated(QStringLiteral("C_TLogFile"));
    }
    return g_log.load();
}

void C_TLogFile::DeleteInstance()
{
    g_shutDown.store(true);
    if (C_TLogFile* log = g_log.load()) {
        QMutexLocker lock(&log->m_mutex);
        log->m_shutDown = true;
        log->m_file.close();
    }
    CountInstanceDeleted(QStringLiteral("C_TLogFile"));
}

C_TLogFile::C_TLogFile() = default;
C_TLogFile::~C_TLogFile() = default;

bool C_TLogFile::Open(const QString& folder)
{
    QMutexLocker lock(&m_mutex);
    m_logFolder = folder;
    m_filePath = folder + QStringLiteral("Log-0.txt");
    m_file.close();
    m_file.setFileName(m_filePath);
    return m_file.open(QIODevice::Append) || m_file.open(QIODevice::WriteOnly);
}

void C_TLogFile::SetSessionNumber(int number) { QMutexLocker lock(&m_mutex); m_sessionNumber = number; }
int C_TLogFile::GetSessionNumber() const { QMutexLocker lock(&m_mutex); return m_sessionNumber; }
QString C_TLogFile::GetLogFolder() const { QMutexLocker lock(&m_mutex); return m_logFolder; }

QString C_TLogFile::Now() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
}

void C_TLogFile::WriteLine(const QString& line)
{
    if (!m_enabled || m_shutDown) return;
    QMutexLocker lock(&m_mutex);
    m_pendingLines << line;
    while (m_pendingLines.size() > kMaxPendingLines) m_pendingLines.removeFirst();
    if (m_file.isOpen()) {
        m_file.write((QStringLiteral("[%1] ").arg(m_sessionNumber) + line).toUtf8());
        if (m_alwaysFlush) m_file.flush();
    }
}

bool C_TLogFile::Log1(const QString& m, const QString&) { WriteLine(Now() + QStringLiteral(" <LOG1> ") + m.left(2048) + QStringLiteral("\r\n")); return true; }
bool C_TLogFile::Log2(const QString& m, const QString&) { if (m_log2) WriteLine(Now() + QStringLiteral(" <LOG2> ") + m + QStringLiteral("\r\n")); return true; }
bool C_TLogFile::Log3(const QString& m, const QString&) { if (m_log3) WriteLine(Now() + QStringLiteral(" <LOG3> ") + m + QStringLiteral("\r\n")); return true; }
bool C_TLogFile::LogSignificant(const QString& m, const QString&) { WriteLine(Now() + QStringLiteral(" <SIGNIFICANT> ") + m + QStringLiteral("\r\n")); return true; }
bool C_TLogFile::LogWarning(const QString& m, const QString&) { WriteLine(Now() + QStringLiteral(" <WARNING> ") + m + QStringLiteral("\r\n")); return true; }
bool C_TLogFile::LogError(const QString& m, const QString&) { WriteLine(Now() + QStringLiteral(" <ERROR> ") + m + QStringLiteral("\r\n")); return true; }
bool C_TLogFile::LogScript(const QString& m) { WriteLine(Now() + QStringLiteral(" <SCRIPT> ") + m + QStringLiteral("\r\n")); return true; }
bool C_TLogFile::LogScriptError(const QString& m) { return LogError(QStringLiteral("<SCRIPT> ") + m, QString()); }
bool C_TLogFile::LogScriptWarning(const QString& m) { return LogWarning(QStringLiteral("<SCRIPT> ") + m, QString()); }
bool C_TLogFile::LogWebrtc(const QString& m) { WriteLine(Now() + QStringLiteral(" <WEBRTC> ") + m); return true; }
void C_TLogFile::SetEnabled(bool on) { m_enabled = on; }
void C_TLogFile::EnableLog2(bool on) { m_log2 = on; }
void C_TLogFile::EnableLog3(bool on) { m_log3 = on; }
bool C_TLogFile::Pack(const QString&, const QString&) { return false; }
void C_TLogFile::SetAlwaysFlush(bool on) { QMutexLocker lock(&m_mutex); m_alwaysFlush = on; }
void C_TLogFile::FlushOnce() {}

QStringList C_TLogFile::TakePendingLines()
{
    QMutexLocker lock(&m_mutex);
    QStringList lines;
    lines.swap(m_pendingLines);
    return lines;
}
