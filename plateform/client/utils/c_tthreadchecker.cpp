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
