#pragma once
#include <QList>
#include <QtGlobal>

// Ownership and locks of a shared item: one owner at a time (0 = free), any number of
// lockers, both user ids.
class I_TLockable
{
public:
    // May the user take the item while acting in the zone.
    virtual bool CanTake(quint64 user, quint8 zone) const = 0;
    // Makes the user the owner, members too; true on success.
    virtual bool Acquire(quint64 user) = 0;
    // Acquire after the item's own admission test.
    virtual bool TryAcquire(quint64 user) = 0;
    // Clears the owner, members too.
    virtual void Release() = 0;
    virtual quint64 GetOwner() const = 0;
    virtual bool CanLock(quint64 user) const = 0;
    virtual bool Lock(quint64 user) = 0;
    // Removes every occurrence of the user.
    virtual void Unlock(quint64 user) = 0;
    virtual void UnlockAll() = 0;
    virtual QList<quint64> GetLockers() const = 0;
    // Empties the lockers and makes the user the owner, members too.
    virtual void ForceOwner(quint64 user) = 0;
    virtual ~I_TLockable() = default;
};
