/*
 * Supplies the current clock: the installed one, or a system clock built at first use when the
 * pointer is null.
 */
#include "c_tclock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace {
class C_TSystemClock final : public I_TClock
{
public:
    C_TSystemClock() { m_timer.start(); }
    qint64 WallMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 MonotonicMs() const override { return m_timer.elapsed(); }
    // A negative value cast to unsigned would become a huge delay, so -5 sleeps 0 ms.
    void SleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms > 0 ? ms : 0)); }

private:
    QElapsedTimer m_timer;
};

C_TSystemClock& SystemClock()
{
    static C_TSystemClock clock;
    return clock;
}

std::atomic<I_TClock*> g_clock{nullptr};
}

I_TClock* C_TClock::Get()
{
    I_TClock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock : &SystemClock();
}

void C_TClock::Set(I_TClock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}
