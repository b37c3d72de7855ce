/*
 * Lets tests read and overwrite the regulation state that a bandwidth manager carries from one run
 * to the next, without running a regulation to get there. The helpers are static and keep nothing
 * themselves: each acts directly on the manager passed in, so a setter changes its own fields and
 * triggers no recalculation.
 */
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
    // The blocks and shares as a regulation run leaves them.
    static void SetMicBlocked(C_TBandwitdthManager& m, bool blocked) { m.m_micBlocked = blocked; }
    static void SetWebcamStoppedByRtt(C_TBandwitdthManager& m, bool stopped) { m.m_webcamStoppedByRtt = stopped; }
    static void SetWebcamDisabled(C_TBandwitdthManager& m, bool disabled) { m.m_webcamDisabled = disabled; }
    // Both shares are written together and unchecked, so pass the current value for the one to
    // keep.
    static void SetRateShares(C_TBandwitdthManager& m, float webcam, float otherVideo)
    {
        m.m_webcamRateShare = webcam;
        m.m_otherVideoRateShare = otherVideo;
    }
    // "TCP_FOR_MEDIA" for audio.
    static void SetAudioOverTcp(C_TBandwitdthManager& m, bool overTcp) { m.m_audioOverTcp = overTcp; }
};
