#pragma once
#include <QtGlobal>

struct S_TRtpHeader;

// Where a media channel hands each received packet: the audio mixer or the video streams.
class I_TRtpDataRenderer
{
public:
    virtual ~I_TRtpDataRenderer() = default;
    // payload: the clear payload (length 0 when it did not decrypt); arrival: the audio
    // clock (48 kHz units) or milliseconds for video.
    virtual void RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32 arrival) = 0;
};
