#pragma once
#include "c_tmutexlocker.h"

#include <QMap>
#include <QString>

#include <atomic>

// The entries waiting for the back end's event log, by key; a later value replaces an
// unsent one. Writers on any thread never wait: a write finds the lock free at once or is
// dropped. The controller's update step takes the whole map out and sends it.
class C_TPendingLogMap
{
public:
    C_TPendingLogMap() = default;
    C_TPendingLogMap(const C_TPendingLogMap&) = delete;
    C_TPendingLogMap& operator=(const C_TPendingLogMap&) = delete;

    // Zero-time try-lock: true when stored, false when the lock was held and the entry dropped.
    bool TryPut(const QString& key, const QString& value);
    // Every entry, the map left empty; an empty map without taking the lock when nothing is
    // pending.
    QMap<QString, QString> Take();
    QMap<QString, QString> Copy() const;

protected:
    mutable C_TMutex m_mutex;
    QMap<QString, QString> m_entries TGUARDED_BY(m_mutex);
    std::atomic<bool> m_hasEntries{false};  // lets an empty Take skip the lock
};
