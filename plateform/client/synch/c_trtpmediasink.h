#pragma once
#include <QtGlobal>

#include <atomic>
#include <memory>

class C_TRtpReceiveStatistics;
class I_TMessageSender;
class I_TRtpDataRenderer;
class S_TMediaBuffer;
struct S_TRtpHeader;

// Where a media channel's client hands each received SOUND_BUFFER and VIDEO_BUFFER: the
// media header is read into an RTP header record, the packet is counted in the reception
// statistics and its clear payload goes to the renderer (the audio mixer, or the video
// streams).
//
// Threads: Deliver runs in the media client's UpdateFrame, under the client's lock, on the
// connection's thread. Audio reaches the renderer there; video reaches it on the GUI thread,
// as copies of payload and header, while the statistics stay on the connection's thread.
class C_TRtpMediaSink
{
public:
    // None is owned; the renderer may be null. renderOnGuiThread: the renderer takes its
    // packets on the GUI thread (the video streams).
    C_TRtpMediaSink(I_TMessageSender* sender, C_TRtpReceiveStatistics* statistics, I_TRtpDataRenderer* renderer,
                    quint64 localUserId, bool renderOnGuiThread);
    ~C_TRtpMediaSink();
    C_TRtpMediaSink(const C_TRtpMediaSink&) = delete;
    C_TRtpMediaSink& operator=(const C_TRtpMediaSink&) = delete;

    // A received SOUND_BUFFER (170) or VIDEO_BUFFER (180); other types are ignored.
    void Deliver(S_TMediaBuffer* message);
    // Null after Detach: buffers are then neither counted nor delivered.
    void SetRenderer(I_TRtpDataRenderer* renderer);
    I_TRtpDataRenderer* GetRenderer() const { return m_renderer.load(); }
    quint64 GetLocalUserId() const { return m_localUserId; }

private:
    I_TMessageSender* m_sender;
    C_TRtpReceiveStatistics* m_statistics;
    std::atomic<I_TRtpDataRenderer*> m_renderer;
    const quint64 m_localUserId;
    const bool m_renderOnGuiThread;
    // Read by the packets queued to the GUI thread: they are dropped once it is false.
    std::shared_ptr<std::atomic<bool>> m_alive;
};
