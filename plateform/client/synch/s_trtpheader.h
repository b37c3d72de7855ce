#pragma once
#include <QtGlobal>

// The RTP header fields a received media buffer carries in its payload header, as the
// receive path hands them to the audio mixer or the video streams with the payload.
struct S_TRtpHeader
{
    bool m_marker = false;
    quint8 m_payloadType = 0;
    quint16 m_sequenceNumber = 0;
    quint32 m_ssrc = 0;
    quint32 m_timestamp = 0;
    // Audio: the header's bytes 2 to 5, as the audio engine wrote them.
    quint8 m_audioFields[4] = {};
    // Video: the header's bytes 2 and 3, its 16-bit fields at 14 and 16 and its flag byte 18.
    quint8 m_videoField2 = 0;
    quint8 m_videoField3 = 0;
    quint16 m_videoField14 = 0;
    quint16 m_videoField16 = 0;
    quint8 m_videoFlag18 = 0;
    // Video: degrees (0, 90, 180, 270) and the stream codec (0, 2, 3, 4).
    qint32 m_rotation = 0;
    qint32 m_codec = 0;
};
