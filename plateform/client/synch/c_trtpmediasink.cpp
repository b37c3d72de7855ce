/*
 * Passes received sound and video packets to a renderer and counts them in the receive statistics.
 * Deliver decodes the media header, finds the payload, and either calls the renderer directly or
 * posts a copy to the GUI thread. Posted calls share the m_alive flag with the sink, which
 * withdraws them by clearing it. The sink deletes none of the objects it is given.
 */
#include "c_trtpmediasink.h"

#include "c_trtpreceivestatistics.h"
#include "i_trtpdatarenderer.h"
#include "s_tmediabuffer.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"
#include "tguithread.h"
#include "tmediapayloadheader.h"

#include <QByteArray>

C_TRtpMediaSink::C_TRtpMediaSink(I_TMessageSender* sender, C_TRtpReceiveStatistics* statistics,
                                 I_TRtpDataRenderer* renderer, quint64 localUserId, bool renderOnGuiThread)
    : m_sender(sender),
      m_statistics(statistics),
      m_renderer(renderer),
      m_localUserId(localUserId),
      m_renderOnGuiThread(renderOnGuiThread),
      m_alive(std::make_shared<std::atomic<bool>>(true))
{
}

C_TRtpMediaSink::~C_TRtpMediaSink()
{
    // Calls still queued on the GUI thread hold their own reference to the flag, see false and
    // leave the renderer alone.
    m_alive->store(false);
}

void C_TRtpMediaSink::SetRenderer(I_TRtpDataRenderer* renderer)
{
    m_renderer = renderer;
    // Packets already queued for the old renderer are dropped.
    if (!renderer) {
        m_alive->store(false);
        // Later packets need a fresh flag; setting the old one back to true would revive the calls
        // already queued.
        m_alive = std::make_shared<std::atomic<bool>>(true);
    }
}

void C_TRtpMediaSink::Deliver(S_TMediaBuffer* message)
{
    if (!message) return;
    S_TRtpHeader header;
    quint32 arrival = 0;
    const char* payload = nullptr;
    int length = 0;
    if (!ReadMediaPayloadHeader(message->GetType(), message->m_mediaHeader, header, arrival)) return;
    I_TRtpDataRenderer* renderer = m_renderer.load();
    if (!renderer) return;
    // Only packets with a readable header and a renderer are counted, and an empty payload counts
    // too.
    if (m_statistics) m_statistics->AddPacket(header, arrival, message->m_counter);

    if (message->GetType() == S_TSoundBuffer::kType) {
        auto* sound = static_cast<S_TSoundBuffer*>(message);
        payload = sound->GetSamples();
        // A missing payload becomes length 0, and the renderer is still called with the header.
        length = payload ? sound->GetSamplesSize() : 0;
    } else {
        auto* video = static_cast<S_TVideoBuffer*>(message);
        payload = video->GetVideo();
        length = payload ? video->GetVideoSize() : 0;
    }
    if (!m_renderOnGuiThread) {
        // The payload is borrowed from the message here, so the renderer must copy what it wants
        // to keep after the call.
        renderer->RtpData(reinterpret_cast<const quint8*>(payload), length, header, arrival);
        return;
    }
    // The renderer belongs to the GUI thread: it gets copies there.
    const QByteArray copy = length > 0 ? QByteArray(payload, length) : QByteArray();
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    PostToGuiThread([renderer, alive, copy, header, arrival] {
        if (!alive->load()) return;
        renderer->RtpData(reinterpret_cast<const quint8*>(copy.constData()), copy.size(), header, arrival);
    });
}
