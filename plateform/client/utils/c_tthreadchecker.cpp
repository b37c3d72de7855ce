#include "c_tthreadchecker.h"

#include <QThread>

C_TThreadChecker::C_TThreadChecker() : m_thread(QThread::currentThreadId()) {}

bool C_TThreadChecker::IsCurrent() const
{
    const Qt::HANDLE current = QThread::currentThreadId();
    Qt::HANDLE owner = m_thread.load(std::memory_order_acquire);
    if (owner == current) return true;
    // Detached: the first caller takes it; of two at once, one wins and the other is off.
    if (!owner && m_thread.compare_exchange_strong(owner, current, std::memory_order_acq_rel)) return true;
    return owner == current;
}

void C_TThreadChecker::Detach()
{
    m_thread.store(nullptr, std::memory_order_release);
}

void ReportOffItsThread(std::atomic<bool>& reported, const QString& site, const char* function)
{
    // Before the log exists (or after it is shut) the site stays unreported.
    I_TLog* log = C_TLogFile::GetInstance();
    if (!log || reported.exchange(true)) return;
    log->LogError(QString::fromLatin1(function) + QStringLiteral(" called off its thread"), site);
}
