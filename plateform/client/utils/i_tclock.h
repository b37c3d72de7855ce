#pragma once
#include <QtGlobal>

// Time source of the program. Tests install one they drive, so throttles, probes and
// retry pauses run without waiting on the wall clock.
class I_TClock
{
public:
    virtual ~I_TClock() = default;
    // Wall-clock milliseconds since the epoch (the throttles' and probes' clock).
    virtual qint64 WallMs() const = 0;
    // Monotonic milliseconds for step durations.
    virtual qint64 MonotonicMs() const = 0;
    // Holds back the calling thread (retry pauses).
    virtual void SleepMs(int ms) = 0;
};
