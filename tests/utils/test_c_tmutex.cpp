// The annotated mutex and its locker at run time: what the thread-safety analysis takes them
// to do (held from construction to destruction or between unlock and relock, a wait that
// holds the lock on both sides), they do.
#include "c_tmutexlocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Whether another thread could take the mutex now (it gives it back at once).
bool FreeForAnotherThread(C_TMutex& mutex)
{
    bool free = false;
    std::thread other([&] {
        if (mutex.tryLock()) {
            free = true;
            mutex.unlock();
        }
    });
    other.join();
    return free;
}
}  // namespace

TEST(AnnotatedMutex, TheLockerHoldsItsMutexUntilItEndsOrUnlocks)
{
    C_TMutex mutex;
    EXPECT_TRUE(FreeForAnotherThread(mutex));
    {
        C_TMutexLocker lock(&mutex);
        EXPECT_FALSE(FreeForAnotherThread(mutex));
        lock.unlock();
        EXPECT_TRUE(FreeForAnotherThread(mutex));
        lock.relock();
        EXPECT_FALSE(FreeForAnotherThread(mutex));
    }
    EXPECT_TRUE(FreeForAnotherThread(mutex));
    {
        // Ended while unlocked: the locker does not unlock a second time.
        C_TMutexLocker lock(&mutex);
        lock.unlock();
    }
    EXPECT_TRUE(FreeForAnotherThread(mutex));
    ASSERT_TRUE(mutex.tryLock());
    EXPECT_FALSE(FreeForAnotherThread(mutex));
    mutex.unlock();
}

TEST(AnnotatedMutex, AWaitReleasesTheLockAndHoldsItAgainWhenItReturns)
{
    C_TMutex mutex;
    std::condition_variable_any changed;
    int value = 0;
    std::atomic<bool> waiting{false};
    std::thread setter([&] {
        while (!waiting.load()) std::this_thread::yield();
        C_TMutexLocker lock(&mutex);  // taken only once the waiter has let it go
        value = 1;
        changed.notify_all();
    });
    {
        C_TMutexLocker lock(&mutex);
        waiting = true;
        while (value == 0) mutex.Wait(changed);
        EXPECT_EQ(value, 1);
        EXPECT_FALSE(FreeForAnotherThread(mutex));
    }
    setter.join();

    // A timed wait that nothing ends answers false, with the lock held again (a spurious
    // wake-up answers true: the wait is tried again).
    C_TMutexLocker lock(&mutex);
    bool timedOut = false;
    for (int i = 0; i < 100 && !timedOut; ++i) timedOut = !mutex.Wait(changed, 1);
    EXPECT_TRUE(timedOut);
    EXPECT_FALSE(FreeForAnotherThread(mutex));
}
