#pragma once
// A mutex the thread-safety analysis knows as a lock (see tthreadannotations.h): fields marked
// TGUARDED_BY(m_mutex) are then checked against every lock and unlock of it. QMutex's calls,
// so a field's users keep their shape; a std::mutex inside, so thread checkers see its
// ordering. A wait on a condition goes through Wait, which holds the lock before and after,
// as the analysis expects.
#include "tthreadannotations.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class TCAPABILITY("mutex") C_TMutex
{
public:
    C_TMutex() = default;
    C_TMutex(const C_TMutex&) = delete;
    C_TMutex& operator=(const C_TMutex&) = delete;

    void lock() TACQUIRE() { m_mutex.lock(); }
    void unlock() TRELEASE() { m_mutex.unlock(); }
    bool tryLock() TTRY_ACQUIRE(true) { return m_mutex.try_lock(); }

    // Releases the lock while waiting for the condition and takes it again before returning.
    void Wait(std::condition_variable_any& condition) TREQUIRES(this)
    {
        S_TRelock relock{m_mutex};
        condition.wait(relock);
    }
    // The same for at most timeMs; false when the time ran out.
    bool Wait(std::condition_variable_any& condition, long long timeMs) TREQUIRES(this)
    {
        S_TRelock relock{m_mutex};
        return condition.wait_for(relock, std::chrono::milliseconds(timeMs)) == std::cv_status::no_timeout;
    }

private:
    // What the condition unlocks and locks again: the mutex, already held.
    struct S_TRelock
    {
        std::mutex& mutex;
        void lock() { mutex.lock(); }
        void unlock() { mutex.unlock(); }
    };

    std::mutex m_mutex;
};
