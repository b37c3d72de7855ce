#pragma once
#include "c_tclock.h"

#include <QtGlobal>

// The scripts' clock while no session clock runs (TGetElapsedMillisecond): milliseconds since
// its first reading in the process, on the clock interface's monotonic time, as a 32-bit
// unsigned difference, so the first reading is 0. GUI thread only, as every script call.
class C_TScriptLocalClock
{
public:
    static quint32 ElapsedMs()
    {
        const qint64 now = C_TClock::MonotonicMs();
        if (!s_started) {
            s_started = true;
            s_originMs = now;
        }
        return quint32(quint64(now - s_originMs));
    }

private:
    C_TScriptLocalClock() = delete;
    // Tests start it again, as a new process would.
    friend class C_TScriptLocalClockProbe;

    static inline bool s_started = false;
    static inline qint64 s_originMs = 0;
};
