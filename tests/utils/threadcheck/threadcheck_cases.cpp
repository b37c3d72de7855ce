// The lock rules' own check: compiled by clang with -Wthread-safety -Werror=thread-safety, never
// linked. THREADCHECK_CASE picks one use of an annotated field; case 0 keeps every rule and
// must compile, each other case breaks one rule and must fail with the analysis's message
// (tests/CMakeLists.txt pairs each case with the message it expects).
#include "c_tmutexlocker.h"

#include <condition_variable>

class C_TCounter
{
public:
    // Case 0: every rule kept.
    void Add(int n) TEXCLUDES(m_mutex)
    {
        C_TMutexLocker lock(&m_mutex);
        AddLocked(n);
    }
    int Get() const TEXCLUDES(m_mutex)
    {
        C_TMutexLocker lock(&m_mutex);
        return m_count;
    }
    void WaitForCount(int n) TEXCLUDES(m_mutex)
    {
        C_TMutexLocker lock(&m_mutex);
        while (m_count < n) m_mutex.Wait(m_changed);
    }
    bool WaitForCountFor(int n, long long timeMs) TEXCLUDES(m_mutex)
    {
        C_TMutexLocker lock(&m_mutex);
        while (m_count < n)
            if (!m_mutex.Wait(m_changed, timeMs)) return false;
        return true;
    }
    int TakeAndRelock() TEXCLUDES(m_mutex)
    {
        C_TMutexLocker lock(&m_mutex);
        const int n = m_count;
        lock.unlock();
        lock.relock();
        m_count = 0;
        return n;
    }
    void AddByHand(int n) TEXCLUDES(m_mutex)
    {
        m_mutex.lock();
        m_count += n;
        m_mutex.unlock();
    }
    void AddIfFree(int n) TEXCLUDES(m_mutex)
    {
        if (!m_mutex.tryLock()) return;
        m_count += n;
        m_mutex.unlock();
    }

#if THREADCHECK_CASE == 1
    // A write without the lock.
    void Broken() { m_count = 1; }
#elif THREADCHECK_CASE == 2
    // A read without the lock.
    int Broken() const { return m_count; }
#elif THREADCHECK_CASE == 3
    // A function that needs the lock, called without it.
    void Broken() { AddLocked(1); }
#elif THREADCHECK_CASE == 4
    // A write after the locker gave the lock up.
    void Broken()
    {
        C_TMutexLocker lock(&m_mutex);
        lock.unlock();
        m_count = 1;
    }
#elif THREADCHECK_CASE == 5
    // A lock taken by hand and never released.
    void Broken() { m_mutex.lock(); }
#elif THREADCHECK_CASE == 6
    // A function that takes the lock itself, called with it held.
    void Broken()
    {
        C_TMutexLocker lock(&m_mutex);
        Add(1);
    }
#elif THREADCHECK_CASE == 7
    // A write through a guarded pointer without the lock.
    void Broken() { *m_last = 1; }
#endif

private:
    void AddLocked(int n) TREQUIRES(m_mutex)
    {
        m_count += n;
        m_changed.notify_all();
    }

    mutable C_TMutex m_mutex;
    std::condition_variable_any m_changed;
    int m_count TGUARDED_BY(m_mutex) = 0;
    int* m_last TPT_GUARDED_BY(m_mutex) = nullptr;
};

int main()
{
    C_TCounter counter;
    counter.Add(1);
    return counter.Get();
}
