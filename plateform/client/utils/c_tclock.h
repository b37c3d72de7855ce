#pragma once
#include "i_tclock.h"

// Process-wide access to the clock; the system clock unless a test installs another.
class C_TClock
{
public:
    static I_TClock* Get();
    // Installs a clock (not owned); null restores the system clock.
    static void Set(I_TClock* clock);

    static qint64 WallMs() { return Get()->WallMs(); }
    static qint64 MonotonicMs() { return Get()->MonotonicMs(); }
    static void SleepMs(int ms) { Get()->SleepMs(ms); }
};
