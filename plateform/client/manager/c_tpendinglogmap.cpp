/*
 * Collects log entries under a mutex and hands them over in one swap, so the lock is held briefly.
 */
#include "c_tpendinglogmap.h"

#include <QMutexLocker>

bool C_TPendingLogMap::TryPut(const QString& key, const QString& value)
{
    if (!m_mutex.tryLock()) return false;
    m_entries.insert(key, value);
    m_hasEntries = true;
    m_mutex.unlock();
    return true;
}

QMap<QString, QString> C_TPendingLogMap::Take()
{
    QMap<QString, QString> taken;
    if (!m_hasEntries.load()) return taken;
    C_TMutexLocker lock(&m_mutex);
    taken.swap(m_entries);
    // Cleared under the lock, so a later TryPut raises it again.
    m_hasEntries = false;
    return taken;
}

QMap<QString, QString> C_TPendingLogMap::Copy() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_entries;
}
