#pragma once
#include "c_tmutex.h"
#include "s_trtpheader.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <api/video/video_frame.h>
#include <modules/rtp_rtcp/source/rtp_video_header.h>

#include <condition_variable>
#include <deque>
#include <functional>

class I_TVideoRender;

// The decoder of one received video stream, one thread each. A stand-in until video
// decoding is built: it decodes nothing. Init starts a thread that waits; InsertPacket queues
// the packet (the latest kMaxQueuedPackets are kept, all are counted) and answers -1, as a
// decoder without a coding module does; UpdateRender binds the two render targets of the
// user whose webcam id is the stream's (the maker calls it after construction); Stop tells
// them the stream stopped, detaches them and ends the thread. Frames reach the resource
// manager's video-stream provider (OnDecodedFrame) from the thread only when a test hands
// them over (tests/support/c_twrtcvideodecoderprobe.h). The operations are traced.
//
// Threads: everything on the GUI thread except the thread's own loop. Stop and UpdateRender
// wait for a frame being handed over (which takes the resource manager's lock): never call
// them holding that lock.
class C_TWRTCVideoDecoder : public QThread
{
public:
    // Decoder kinds (the argument of Init); the payload type is kFirstPayloadType + kind.
    enum E_TKind : qint32 { kVP8 = 0, kVP9 = 1, kH264 = 2, kUnknown = 9 };
    static constexpr int kFirstPayloadType = 100;
    // About 20 s of a 30-frame stream of one packet per frame.
    static constexpr int kMaxQueuedPackets = 600;

    // One queued packet: the codec payload and the headers it came with.
    struct S_TPacket
    {
        QByteArray m_payload;
        S_TRtpHeader m_header;
        webrtc::RTPVideoHeader m_video;
    };

    C_TWRTCVideoDecoder(quint32 resourceId, qint32 frameInterval);
    Q_DISABLE_COPY(C_TWRTCVideoDecoder)
    // Detaches the renders, ends the thread and waits for it.
    ~C_TWRTCVideoDecoder() override;

    // "VP8", "VP9", "H264", else "unknown".
    static QString CodecName(qint32 kind);

    // Starts the thread (once; a second Init only records the kind).
    void Init(qint32 kind, qint32 width, qint32 height);
    int InsertPacket(const quint8* payload, int length, const S_TRtpHeader& header, const webrtc::RTPVideoHeader& video);
    // The render of the slot whose user's webcam id is the stream's (the own render for the
    // local user) and the preview render when it shows that slot; a newly bound render is reset.
    void UpdateRender();
    void Stop();

    quint32 GetResId() const { return m_resId; }
    qint32 GetKind() const { return m_kind; }
    qint32 GetFrameInterval() const { return m_frameInterval; }
    int GetInsertedCount() const;
    bool IsEnded() const;
    I_TVideoRender* GetRender() const;
    I_TVideoRender* GetSecondRender() const;

protected:
    void run() override;

private:
    friend class C_TWRTCVideoDecoderProbe;
    enum E_TState : qint32 { kWaiting = 0, kDecoding = 1, kStopping = 2 };

    // Marks the stream ended once no frame is being handed over, tells both renders it
    // stopped and detaches them; the packets go too when asked.
    void End(bool dropPackets);
    // Until no frame is being handed over. Holds m_mutex.
    void WaitHandedOver() TREQUIRES(m_mutex);

    const quint32 m_resId;
    const qint32 m_frameInterval;
    qint32 m_kind = kUnknown;
    QString m_codecName = CodecName(kUnknown);
    mutable C_TMutex m_mutex;
    std::condition_variable_any m_wake;      // the thread: a frame or the end
    std::condition_variable_any m_handedOver;  // Stop and UpdateRender: a handover ended
    qint32 m_state TGUARDED_BY(m_mutex) = kWaiting;
    I_TVideoRender* m_render TGUARDED_BY(m_mutex) = nullptr;        // not owned
    I_TVideoRender* m_secondRender TGUARDED_BY(m_mutex) = nullptr;  // not owned
    std::deque<S_TPacket> m_packets TGUARDED_BY(m_mutex);
    int m_inserted TGUARDED_BY(m_mutex) = 0;
    // What the thread hands to the provider, in order: the frames a test gave the stand-in in
    // place of decoded ones, each with what to tell once the provider had it (taken or not).
    struct S_THandover
    {
        webrtc::VideoFrame m_frame;
        std::function<void(bool taken)> m_done;
    };
    std::deque<S_THandover> m_frames TGUARDED_BY(m_mutex);
    bool m_handing TGUARDED_BY(m_mutex) = false;
};
