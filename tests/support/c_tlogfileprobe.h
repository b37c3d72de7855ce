#pragma once
#include "c_tlogfile.h"
#include "c_tmutexlocker.h"
#include "tinstancecounters.h"

// Restores the log's error throttle to what a fresh process starts with, so that a case run
// after a burst of errors in the same process still sees its own error lines.
class C_TLogFileProbe
{
public:
    static void ResetErrorThrottle()
    {
        // A process whose log was never made keeps it unmade: its first use may be the case.
        if (GetInstanceCreatedCount(QStringLiteral("C_TLogFile")) == 0) return;
        C_TLogFile* log = C_TLogFile::GetInstance();
        if (!log) return;
        C_TMutexLocker lock(&log->m_mutex);
        // No error since the epoch: the next one finds a long quiet and the full budget.
        log->m_errorBurstCount = 0;
        log->m_lastErrorTime = 0;
        log->m_skippedErrors = 0;
    }
};
