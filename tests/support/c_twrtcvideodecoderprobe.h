#pragma once
// What tests do with the stand-in video decoder: hand its thread decoded frames (as the
// coding module's frame callback will), wait until they reached the video-stream provider,
// and read the packets it queued. Also the frames themselves, planes of one value each.
#include "c_tmutexlocker.h"
#include "c_twrtcvideodecoder.h"

#include <api/video/i420_buffer.h>
#include <api/video/video_frame.h>

#include <chrono>
#include <cstring>
#include <deque>

class C_TWRTCVideoDecoderProbe
{
public:
    // An I420 frame of one colour: Y, U and V as given.
    static webrtc::VideoFrame Frame(int width, int height, quint8 y, quint8 u, quint8 v)
    {
        rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(width, height);
        memset(buffer->MutableDataY(), y, size_t(buffer->StrideY()) * height);
        memset(buffer->MutableDataU(), u, size_t(buffer->StrideU()) * buffer->ChromaHeight());
        memset(buffer->MutableDataV(), v, size_t(buffer->StrideV()) * buffer->ChromaHeight());
        return webrtc::VideoFrame::Builder().set_video_frame_buffer(buffer).build();
    }

    // The decoder's thread hands the frame to the provider's OnDecodedFrame, after the frames
    // handed before it.
    static void Hand(C_TWRTCVideoDecoder& decoder, const webrtc::VideoFrame& frame)
    {
        C_TMutexLocker lock(&decoder.m_mutex);
        decoder.m_frames.push_back(frame);
        decoder.m_wake.notify_all();
    }
    // Until the thread has handed over count frames in all; false when the time ran out or
    // the decoder ended first.
    static bool WaitHanded(C_TWRTCVideoDecoder& decoder, int count,
                           std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        C_TMutexLocker lock(&decoder.m_mutex);
        while (decoder.m_handed < count) {
            if (decoder.m_state == C_TWRTCVideoDecoder::kStopping) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            decoder.m_mutex.Wait(decoder.m_handedOver, left.count());
        }
        return true;
    }
    // Frames handed over, and those the provider took (OnDecodedFrame true).
    static int Handed(C_TWRTCVideoDecoder& decoder)
    {
        C_TMutexLocker lock(&decoder.m_mutex);
        return decoder.m_handed;
    }
    static int Taken(C_TWRTCVideoDecoder& decoder)
    {
        C_TMutexLocker lock(&decoder.m_mutex);
        return decoder.m_taken;
    }
    // Frames still waiting for the thread.
    static int Waiting(C_TWRTCVideoDecoder& decoder)
    {
        C_TMutexLocker lock(&decoder.m_mutex);
        return int(decoder.m_frames.size());
    }
    static std::deque<C_TWRTCVideoDecoder::S_TPacket> Packets(C_TWRTCVideoDecoder& decoder)
    {
        C_TMutexLocker lock(&decoder.m_mutex);
        return decoder.m_packets;
    }
};
