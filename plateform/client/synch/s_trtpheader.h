#pragma once
#include <QtGlobal>

// The RTP header fields a received media buffer carries in its payload header, as the
// receive path hands them to the audio mixer or the video streams with the payload. The
// payload headers' writers and reader (tmediapayloadheader.h) fill and read it; a field a
// header does not carry keeps the value it has here.
struct S_TRtpHeader
{
    bool m_marker = false;
    quint8 m_payloadType = 0;
    quint16 m_sequenceNumber = 0;
    quint32 m_ssrc = 0;
    quint32 m_timestamp = 0;
    // Audio and video: speech is 1 for audio; key or delta for video, as WebRTC numbers them.
    quint16 m_frameType = 0;
    // Audio.
    bool m_comfortNoise = false;
    quint8 m_channels = 0;
    // Video: size in pixels, first packet of a frame, degrees (0, 90, 180, 270), the stream
    // codec (0 none, 2 VP8, 3 VP9, 4 H264), the capture time (the timestamp again, in NTP
    // milliseconds) and the simulcast layer.
    quint16 m_width = 0;
    quint16 m_height = 0;
    bool m_firstPacket = false;
    qint32 m_rotation = 0;
    qint32 m_codec = 0;
    qint64 m_captureTimeMs = -1;
    quint8 m_simulcastIndex = 0;
};
