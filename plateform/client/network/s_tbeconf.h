#pragma once
#include <QString>

// The media and refresh settings the back end imposes. -1 (-2 for the two qualities) means
// nothing is imposed; the integers are kept as received, their readers give them units.
struct s_TBEConf
{
    QString m_documentFormat;
    qint32 m_imageQuality = -2;
    qint32 m_screenSharingQuality = -2;
    qint32 m_webcamWidth = -1;
    qint32 m_webcamHeight = -1;
    qint32 m_audioMinBitrate = -1;
    qint32 m_audioMaxBitrate = -1;
    qint32 m_audioBitrate = -1;
    qint32 m_webcamMinBitrate = -1;
    qint32 m_webcamMaxBitrate = -1;
    qint32 m_videoHDMinBitrate = -1;
    qint32 m_videoHDMaxBitrate = -1;
    qint32 m_videoHDBitrate = -1;
    qint32 m_webcamBitrate = -1;
    qint32 m_webcamFps = -1;
    bool m_flipWebcamDedock180 = false;
    qint32 m_webcamRttStop = 1500;
    qint32 m_webcamRttRestart = 500;
    qint32 m_udpMaxLossUp = 15;
    qint32 m_tcpRttStartDrop = 2500;
    qint32 m_tcpRttStop = 3000;
    qint32 m_tcpStopDurationMs = 500;
    qint32 m_tcpResetPeriodMs = 5000;
    qint32 m_maxVideoWidget = 4;
    qint32 m_homeRefreshChange1 = 600000;
    qint32 m_homeRefreshChange2 = 3600000;
    qint32 m_homeRefreshDelay1 = 20000;
    qint32 m_homeRefreshDelay2 = 180000;
    qint32 m_homeRefreshDelay3 = 600000;
    qint32 m_rttFileVeryGood = 80;
    qint32 m_rttFileLow = 1000;
    qint32 m_rttFileMax = 2000;
    qint32 m_fileMinBitrate = -1;
    qint32 m_fileMaxBitrate = -1;
    bool m_logInfo = true;
    bool m_disableWebcams = false;
    bool m_disableVad = false;
};
