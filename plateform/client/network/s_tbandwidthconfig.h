#pragma once
#include <QtGlobal>

// The bandwidth manager's tunables and the values it starts with. Rates are kilobits per
// second, times milliseconds, loads percent. The manager applies the settings through its
// Configure* calls, which clamp and log them as any later setting.
struct S_TBandwidthConfig
{
    int m_screenSharingQuality = 92;  // compression quality of shared screens, 1..100
    int m_imageQuality = 92;          // compression quality of sent images, -1..100
    int m_minAudioKbps = 40;          // audio range, bottom; min == max keeps the regulation bypassed
    int m_maxAudioKbps = 40;          // audio range, top
    int m_minWebcamKbps = 80;         // webcam range, bottom; a real range ends the bypass
    int m_maxWebcamKbps = 160;        // webcam range, top
    int m_minHDVideoKbps = 300;       // HD video range, bottom
    int m_maxHDVideoKbps = 300;       // HD video range, top
    int m_webcamWidth = 640;          // capture width asked of the webcam
    int m_webcamHeight = 480;         // capture height
    int m_webcamRttStop = 1500;       // round trip above which the webcam is shut down
    int m_webcamRttRestart = 500;     // round trip under which it comes back
    int m_cpuStop = 98;               // processor load above which the webcam stops
    int m_cpuSlow = 90;               // load above which the webcam sends fewer frames
    int m_cpuRestart = 82;            // load under which both come back
    const char* m_documentFormat = "AUTO";  // "JPG", "PNG" or "AUTO"
    int m_udpMaxLossUp = 15;          // upstream UDP loss (percent) above which media moves to TCP
    int m_tcpRttStartDrop = 2500;     // media over TCP: round trip above which one message in three is dropped
    int m_tcpRttStop = 3500;          // round trip from which sending pauses
    int m_tcpStopDuration = 500;      // length of such a pause
    int m_tcpResetPeriod = 5000;      // period after which the drop counts start again
    int m_fileRttVeryGood = 80;       // file-channel round trip under which the maximum rate is used
    int m_fileRttLow = 1000;          // from here the rate slides toward the minimum...
    int m_fileRttMax = 2000;          // ...which it reaches here
    int m_minFileKbps = 30;           // file-channel range, bottom
    int m_maxFileKbps = 16777;        // file-channel range, top
    quint64 m_periodMs = 2500;        // length of a regulation period
    quint64 m_microReleaseMs = 500;   // after a period, a microphone muted by the regulation comes back
    // Regulation of the media targets (rates in bytes per second).
    float m_lossRising = 1.0f;        // upstream loss sum (percent) that is bad when it rises
    float m_lossBad = 10.0f;          // loss sum that is bad in any case
    int m_rttRise = 25;               // mean round-trip rise (ms) that worsens a bad period
    int m_goodPeriodsToRaise = 10;    // good periods beyond which a target is raised
    float m_badnessDivisor = 40.0f;   // a decrease lowers a target by badness / this
    int m_peakCutBadness = 3;         // badness above which the best total rate seen is cut...
    float m_peakCut = 1000.0f;        // ...by this much
    float m_peakRefusalRaise = 320.0f;  // a refused increase raises the best total rate seen
    quint32 m_audioStep = 1000;       // one audio increase
    quint32 m_videoStep = 4000;       // one video increase
    int m_restartsPerRttStep = 3;     // every so many webcam restart attempts...
    int m_restartRttStep = 10;        // ...lower rtt_restart by this much
};
