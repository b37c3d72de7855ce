#pragma once
#include "c_tclock.h"

#include <atomic>

// A clock the test drives: time moves only when the test (or a retry pause) moves it.
class C_TTestClock final : public I_TClock
{
public:
    explicit C_TTestClock(qint64 wallMs = 1700000000000LL) : m_wall(wallMs) {}
    qint64 WallMs() const override { return m_wall.load(); }
    qint64 MonotonicMs() const override { return m_monotonic.load(); }
    void SleepMs(int ms) override { Advance(ms); ++m_sleeps; }

    void Advance(qint64 ms)
    {
        m_wall += ms;
        m_monotonic += ms;
    }
    void SetWallMs(qint64 ms) { m_wall = ms; }
    int SleepCount() const { return m_sleeps.load(); }

private:
    std::atomic<qint64> m_wall;
    std::atomic<qint64> m_monotonic{0};
    std::atomic<int> m_sleeps{0};
};

// Installs a test clock for one scope.
class C_TScopedTestClock
{
public:
    explicit C_TScopedTestClock(qint64 wallMs = 1700000000000LL) : m_clock(wallMs) { C_TClock::Set(&m_clock); }
    ~C_TScopedTestClock() { C_TClock::Set(nullptr); }
    C_TTestClock& operator*() { return m_clock; }
    C_TTestClock* operator->() { return &m_clock; }

private:
    C_TTestClock m_clock;
};
