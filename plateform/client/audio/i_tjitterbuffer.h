#pragma once
#include <QtGlobal>

namespace webrtc {
class AudioFrame;
}
struct S_TRtpHeader;

// One remote user's jitter buffer and decoder, as the mixer uses it. The program's is WebRTC's
// NetEq (C_TNetEqJitterBuffer); another maker may be installed.
// Threads: safe to use from several threads at once.
class I_TJitterBuffer
{
public:
    virtual ~I_TJitterBuffer() = default;
    // 0 when the packet was taken; the payload may be empty (length 0).
    virtual int InsertPacket(const S_TRtpHeader& header, const quint8* payload, int length) = 0;
    // 10 ms of audio into the frame; 0 on success. A muted frame's samples read as zeros.
    virtual int GetAudio(webrtc::AudioFrame* frame, bool* muted) = 0;
};
