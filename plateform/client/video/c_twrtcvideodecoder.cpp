/*
 * Runs one thread per received video stream and passes queued frames to the video-stream provider
 * together with the stream's two render targets. The queues, the state, the bindings and the
 * m_handing flag are shared under m_mutex. run() lets go of the mutex while the provider works,
 * and m_handing marks that span, so End and UpdateRender wait for it before they change a binding.
 * Once the state is kStopping it stays so: Init then starts no thread and UpdateRender binds
 * nothing.
 */
#include "c_twrtcvideodecoder.h"

#include "c_olkuser.h"
#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_troom.h"
#include "i_tvideorender.h"
#include "tlog.h"

namespace {

// The provider that shows the frames: the resource manager's, which outlives its decoders
// (its destructor waits for them).
C_TResourceStreamVideoProvider* FrameProvider()
{
    // Null while the main object or its resource manager is missing; run() then reports the frame
    // as not taken.
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    return resources ? resources->GetVideoStreamProvider() : nullptr;
}

}  // namespace

C_TWRTCVideoDecoder::C_TWRTCVideoDecoder(quint32 resourceId, qint32 frameInterval)
    : m_resId(resourceId), m_frameInterval(frameInterval)
{
}

C_TWRTCVideoDecoder::~C_TWRTCVideoDecoder()
{
    // End must come before wait(): run() leaves its loop only on the state and the wake-up that
    // End sets. After an earlier Stop the bindings are already null, so no render is stopped
    // twice.
    End(false);
    wait();
}

void C_TWRTCVideoDecoder::End(bool dropPackets)
{
    I_TVideoRender* render = nullptr;
    I_TVideoRender* second = nullptr;
    {
        C_TMutexLocker lock(&m_mutex);
        // Set before the wait below, which releases the mutex: the thread can finish its frame and
        // then finds its loop condition false.
        m_state = kStopping;
        // After this no frame of the stream reaches a render or the stream.
        WaitHandedOver();
        std::swap(render, m_render);
        std::swap(second, m_secondRender);
        m_frames.clear();
        if (dropPackets) m_packets.clear();
        m_wake.notify_all();
        m_handedOver.notify_all();
    }
    // Runs on the swapped-out copies after the mutex is released, so a render's Stop is not called
    // under m_mutex. A render bound to both places is stopped once.
    if (render) render->Stop();
    if (second && second != render) second->Stop();
}

QString C_TWRTCVideoDecoder::CodecName(qint32 kind)
{
    switch (kind) {
    case kVP8:
        return QStringLiteral("VP8");
    case kVP9:
        return QStringLiteral("VP9");
    case kH264:
        return QStringLiteral("H264");
    default:
        return QStringLiteral("unknown");
    }
}

void C_TWRTCVideoDecoder::Init(qint32 kind, qint32 width, qint32 height)
{
    TSTANDIN(QStringLiteral("C_TWRTCVideoDecoder::Init(%1,%2,%3)").arg(kind).arg(width).arg(height));
    m_kind = kind;
    m_codecName = CodecName(kind);
    TLOG1(QStringLiteral("C_TWRTCVideoDecoder::Init ") + m_codecName + QLatin1Char(' ') + QString::number(width)
          + QLatin1Char('x') + QString::number(height));
    {
        // An ended decoder does not come back: the stream gets a new one.
        C_TMutexLocker lock(&m_mutex);
        if (m_state == kStopping) return;
    }
    if (!isRunning()) start(QThread::InheritPriority);
}

int C_TWRTCVideoDecoder::InsertPacket(const quint8* payload, int length, const S_TRtpHeader& header,
                                      const webrtc::RTPVideoHeader& video)
{
    TSTANDIN(QStringLiteral("C_TWRTCVideoDecoder::InsertPacket(%1,%2,%3)")
                 .arg(length)
                 .arg(header.m_ssrc)
                 .arg(header.m_sequenceNumber));
    C_TMutexLocker lock(&m_mutex);
    ++m_inserted;
    // The bytes are copied, so the caller's buffer may go after the call. A null payload or a
    // negative length is stored as an empty packet.
    m_packets.push_back(S_TPacket{QByteArray(reinterpret_cast<const char*>(payload), payload ? qMax(length, 0) : 0),
                                  header, video});
    // The 601st waiting packet pushes out the oldest; m_inserted still counts both.
    if (m_packets.size() > size_t(kMaxQueuedPackets)) m_packets.pop_front();
    // No coding module takes it.
    return -1;
}

void C_TWRTCVideoDecoder::UpdateRender()
{
    TSTANDIN(QStringLiteral("C_TWRTCVideoDecoder::UpdateRender(%1)").arg(m_resId));
    I_TVideoRender* render = nullptr;
    I_TVideoRender* second = nullptr;
    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    // Webcam id 0 is a user without a webcam, not stream 0.
    if (room && m_resId != 0) {
        // The first slot with the matching webcam id wins. Without a match both targets stay null,
        // which unbinds the current renders below.
        for (int slot = 0; slot < room->GetMaxUser(); ++slot) {
            const C_OLKUser* user = room->GetUserBySlot(slot);
            if (!user || static_cast<quint32>(user->GetWebcamID()) != m_resId) continue;
            render = user == room->GetMe() ? main->GetMyVideoRender() : main->GetVideoRender(slot);
            second = main->GetPreviewRender(slot);
            break;
        }
    }
    I_TVideoRender* previous = nullptr;
    I_TVideoRender* previousSecond = nullptr;
    {
        C_TMutexLocker lock(&m_mutex);
        if (m_state == kStopping) return;
        previous = m_render;
        previousSecond = m_secondRender;
        if (render == previous && second == previousSecond) return;
        // A render being left may go once this returns: no frame may still be on its way to it.
        WaitHandedOver();
        m_render = render;
        m_secondRender = second;
    }
    if (render && render != previous) render->Reset();
    if (second && second != previousSecond && second != render) second->Reset();
}

void C_TWRTCVideoDecoder::Stop()
{
    TSTANDIN(QStringLiteral("C_TWRTCVideoDecoder::Stop(%1)").arg(m_resId));
    // Binds afresh first, so the renders that show the user now are the ones End tells to stop.
    UpdateRender();
    End(true);
}

int C_TWRTCVideoDecoder::GetInsertedCount() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_inserted;
}

bool C_TWRTCVideoDecoder::IsEnded() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_state == kStopping;
}

I_TVideoRender* C_TWRTCVideoDecoder::GetRender() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_render;
}

I_TVideoRender* C_TWRTCVideoDecoder::GetSecondRender() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_secondRender;
}

void C_TWRTCVideoDecoder::WaitHandedOver()
{
    while (m_handing) m_mutex.Wait(m_handedOver);
}

void C_TWRTCVideoDecoder::run()
{
    C_TMutexLocker lock(&m_mutex);
    while (m_state != kStopping) {
        if (m_frames.empty()) {
            m_mutex.Wait(m_wake);
            continue;
        }
        // The frame is taken and m_handing set under one hold of the mutex, so a waiter cannot see
        // the frame as neither queued nor in progress.
        const S_THandover handover = m_frames.front();
        m_frames.pop_front();
        I_TVideoRender* render = m_render;
        I_TVideoRender* second = m_secondRender;
        m_handing = true;
        lock.unlock();
        C_TResourceStreamVideoProvider* provider = FrameProvider();
        const bool taken = provider && provider->OnDecodedFrame(m_resId, handover.m_frame, render, second);
        // Called before m_handing is cleared, so WaitHandedOver returns only after this callback
        // has finished.
        if (handover.m_done) handover.m_done(taken);
        lock.relock();
        m_handing = false;
        m_handedOver.notify_all();
    }
}
