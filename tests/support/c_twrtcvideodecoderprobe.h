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
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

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
    // handed before it; the probe counts the handovers.
    static void Hand(C_TWRTCVideoDecoder& decoder, const webrtc::VideoFrame& frame)
    {
        const C_TWRTCVideoDecoder* key = &decoder;
        C_TMutexLocker lock(&decoder.m_mutex);
        decoder.m_frames.push_back({frame, [key](bool taken) {
                                        std::lock_guard<std::mutex> counted(CountMutex());
                                        S_TCounts& counts = Counts()[key];
                                        ++counts.m_handed;
                                        if (taken) ++counts.m_taken;
                                        Counted().notify_all();
                                    }});
        decoder.m_wake.notify_all();
    }
    // Until the thread has handed over count frames in all; false when the time ran out or
    // the decoder ended first.
    static bool WaitHanded(C_TWRTCVideoDecoder& decoder, int count,
                           std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_lock<std::mutex> lock(CountMutex());
        while (Counts()[&decoder].m_handed < count) {
            // The end of the decoder is no count: look again every few milliseconds.
            lock.unlock();
            const bool ended = decoder.IsEnded();
            lock.lock();
            if (ended && Counts()[&decoder].m_handed < count) return false;
            if (std::chrono::steady_clock::now() >= end) return false;
            Counted().wait_for(lock, std::chrono::milliseconds(5));
        }
        return true;
    }
    // Frames handed over, and those the provider took (OnDecodedFrame true).
    static int Handed(C_TWRTCVideoDecoder& decoder)
    {
        std::lock_guard<std::mutex> lock(CountMutex());
        return Counts()[&decoder].m_handed;
    }
    static int Taken(C_TWRTCVideoDecoder& decoder)
    {
        std::lock_guard<std::mutex> lock(CountMutex());
        return Counts()[&decoder].m_taken;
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

private:
    struct S_TCounts
    {
        int m_handed = 0;
        int m_taken = 0;
    };
    static std::mutex& CountMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::condition_variable& Counted()
    {
        static std::condition_variable counted;
        return counted;
    }
    static std::map<const C_TWRTCVideoDecoder*, S_TCounts>& Counts()
    {
        static std::map<const C_TWRTCVideoDecoder*, S_TCounts> counts;
        return counts;
    }
};
