#pragma once
#include "c_tbandwitdthmanager.h"

// What tests reach of the bandwidth manager's regulation memory.
class C_TBandwitdthManagerProbe
{
public:
    static float PeakUp(const C_TBandwitdthManager& m) { return m.m_peakBandwidthUp; }
    static void SetPeakUp(C_TBandwitdthManager& m, float peak) { m.m_peakBandwidthUp = peak; }
    static int GoodPeriods(const C_TBandwitdthManager& m) { return m.m_goodPeriods; }
    static int RestartCount(const C_TBandwitdthManager& m) { return m.m_restartCount; }
    static int RttRestart(const C_TBandwitdthManager& m) { return m.m_rtt_restart; }
};
