#pragma once
// QMutexLocker for a C_TMutex, known to the thread-safety analysis: the lock is held from
// construction to destruction, or between unlock and relock.
#include "c_tmutex.h"

class TSCOPED_CAPABILITY C_TMutexLocker
{
public:
    explicit C_TMutexLocker(C_TMutex* mutex) TACQUIRE(mutex) : m_mutex(mutex) { m_mutex->lock(); }
    ~C_TMutexLocker() TRELEASE()
    {
        if (m_locked) m_mutex->unlock();
    }
    C_TMutexLocker(const C_TMutexLocker&) = delete;
    C_TMutexLocker& operator=(const C_TMutexLocker&) = delete;

    void unlock() TRELEASE()
    {
        m_mutex->unlock();
        m_locked = false;
    }
    void relock() TACQUIRE()
    {
        m_mutex->lock();
        m_locked = true;
    }

private:
    C_TMutex* m_mutex;
    bool m_locked = true;
};
