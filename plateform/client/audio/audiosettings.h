#pragma once
#include <QtGlobal>

// The processing settings the audio manager hands the engine; values as the manager sets them.
// Delay-agnostic, extended filter, experimental noise suppression, the echo suppression
// level, drift compensation, the analog limits and the intelligibility enhancer have no
// counterpart in this WebRTC's processing module: they are kept, not applied.
struct AudioSettings
{
    bool m_noiseSuppression = true;
    qint32 m_noiseSuppressionLevel = 2;  // 0 low ... 3 very high
    bool m_echoCancellation = true;
    qint32 m_echoSuppressionLevel = 2;  // 0 low, 1 moderate, 2 high
    bool m_builtInEchoCancellation = true;
    bool m_delayAgnostic = true;
    bool m_extendedFilter = true;
    bool m_experimentalNoiseSuppression = false;
    bool m_experimentalGainControl = false;
    qint32 m_startupMinVolume = 25;
    bool m_driftCompensation = true;
    bool m_highPassFilter = true;
    bool m_gainControl = false;
    qint32 m_gainControlMode = 1;  // 0 adaptive analog, 1 adaptive digital, 2 fixed digital
    qint32 m_compressionGain = 50;  // dB, 0..90
    qint32 m_targetLevel = 3;       // dBFS, 0..31
    qint32 m_analogLevelMinimum = 0;
    qint32 m_analogLevelMaximum = 60000;
    bool m_intelligibilityEnhancer = false;
};
