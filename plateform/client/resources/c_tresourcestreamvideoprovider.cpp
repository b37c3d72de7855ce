/*
 * Turns the RTP packets of video streams into pictures. A start message, or enough packets under
 * an SSRC without a decoder, makes a decoder for the id; each later packet is parsed by its
 * codec's depacketizer, overlaid with the media header's values and handed to that decoder. Frames
 * arrive in OnDecodedFrame on other threads, are converted in a buffer kept per stream, and go to
 * the render targets and the stream resource. The decoder table changes on the GUI thread under
 * m_lock, so that thread may read it without the lock. An ended stream's decoder is stopped at
 * once but deleted only with the provider.
 */
#include "c_tresourcestreamvideoprovider.h"

#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestream.h"
#include "c_tvideoframeconverter.h"
#include "c_tvideortpdepacketizer.h"
#include "c_twrtcvideodecoder.h"
#include "i_tvideorender.h"
#include "s_trtpheader.h"
#include "s_tvideostream.h"
#include "tconfoptions.h"
#include "tguithread.h"
#include "tlog.h"

#include <QImage>

#include <api/video/video_frame.h>
#include <rtc_base/copy_on_write_buffer.h>

#include <new>

namespace {

constexpr qint32 kDefaultFrameInterval = 30;  // ms, without the frame rate option
// The library's playout delay bounds for every packet: shown at once, at most one frame late.
constexpr int kPlayoutDelayMinMs = 0;
constexpr int kPlayoutDelayMaxMs = 30;

qint32 DecoderKind(qint32 codec)
{
    switch (codec) {
    case S_TVideoStream::kCodecVP8:
        return C_TWRTCVideoDecoder::kVP8;
    case S_TVideoStream::kCodecVP9:
        return C_TWRTCVideoDecoder::kVP9;
    case S_TVideoStream::kCodecH264:
        return C_TWRTCVideoDecoder::kH264;
    default:
        return C_TWRTCVideoDecoder::kUnknown;
    }
}

// The library numbers its rotations in degrees, as the media header does; any other value is none.
webrtc::VideoRotation Rotation(qint32 degrees)
{
    for (webrtc::VideoRotation rotation :
         {webrtc::kVideoRotation_90, webrtc::kVideoRotation_180, webrtc::kVideoRotation_270})
        if (degrees == static_cast<qint32>(rotation)) return rotation;
    return webrtc::kVideoRotation_0;
}

}  // namespace

C_TResourceStreamVideoProvider::C_TResourceStreamVideoProvider() = default;

C_TResourceStreamVideoProvider::~C_TResourceStreamVideoProvider()
{
    // The ids are copied out first because RemoveResource takes m_lock itself and edits the table
    // that would be walked.
    QList<quint32> local;
    {
        C_TMutexLocker lock(&m_lock);
        local = m_localStreams.keys();
    }
    for (quint32 id : local) RemoveResource(id);
    // Running and retired decoders are gathered under the lock but deleted after it is released,
    // so waiting for their threads does not hold up other users of m_lock.
    QList<C_TWRTCVideoDecoder*> decoders;
    {
        C_TMutexLocker lock(&m_lock);
        decoders = m_decoders.values();
        m_decoders.clear();
        decoders += m_retired;
        m_retired.clear();
    }
    // Each waits for its thread, which may be handing a frame over: after the last, no
    // thread of ours touches the buffers.
    qDeleteAll(decoders);
    m_frameBuffers.clear();
}

void C_TResourceStreamVideoProvider::ReceiveMessage(S_TMessage*) {}

void C_TResourceStreamVideoProvider::CheckMemory()
{
    // Nothing to check: the buffers are one per stream, of a fixed size.
    TTRACE(QStringLiteral("C_TResourceStreamVideoProvider::CheckMemory"));
}

void C_TResourceStreamVideoProvider::CleanCacheFolder() {}

bool C_TResourceStreamVideoProvider::HasResource(quint32 id) const
{
    C_TMutexLocker lock(&m_lock);
    // An unknown id and an id stored with kNoCapture both answer false, while GetResourceCount
    // still counts the second.
    return m_localStreams.value(id, kNoCapture) != kNoCapture;
}

int C_TResourceStreamVideoProvider::GetResourceCount() const
{
    C_TMutexLocker lock(&m_lock);
    return m_localStreams.size();
}

void C_TResourceStreamVideoProvider::SetLocalStream(quint32 id, qint32 captureKind)
{
    C_TMutexLocker lock(&m_lock);
    m_localStreams.insert(id, captureKind);
}

qint32 C_TResourceStreamVideoProvider::GetLocalStream(quint32 id) const
{
    C_TMutexLocker lock(&m_lock);
    return m_localStreams.value(id, kNoCapture);
}

void C_TResourceStreamVideoProvider::OnVideoStreamMessage(const S_TVideoStream& message)
{
    TASSERT_GUI_THREAD();
    if (message.m_start)
        NewVideoStream(message.m_codec, message.m_resID, static_cast<qint32>(message.m_width),
                       static_cast<qint32>(message.m_height));
    else
        RemoveResource(message.m_resID);
}

qint32 C_TResourceStreamVideoProvider::FrameInterval()
{
    C_TMain* main = C_TMain::Get();
    if (!main || !main->HasConfOption(TConfOption::WEBCAM_FPS)) return kDefaultFrameInterval;
    const qint32 fps = static_cast<qint32>(main->GetConfOption(TConfOption::WEBCAM_FPS));
    // A rate of 25 gives 1000 / 25 + 1 = 41 ms, and 30 gives 33 + 1 = 34. Zero or a negative rate
    // gives 30 + 1 = 31, and the test also keeps the division from a zero divisor.
    return (fps > 0 ? 1000 / fps : kDefaultFrameInterval) + 1;
}

void C_TResourceStreamVideoProvider::NewVideoStream(qint32 codec, quint32 resourceId, qint32 width, qint32 height)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TResourceStreamVideoProvider::NewVideoStream(%1,%2,%3,%4)")
               .arg(codec)
               .arg(resourceId)
               .arg(width)
               .arg(height));
    C_TMutexLocker lock(&m_lock);
    // A second start for an id is ignored even with another codec or size; the stream has to be
    // removed before new values take effect.
    if (m_decoders.contains(resourceId)) return;
    const qint32 kind = DecoderKind(codec);
    TLOG1(QStringLiteral("C_TResourceStreamVideoProvider() > New video Stream ") + QString::number(resourceId));
    auto* decoder = new C_TWRTCVideoDecoder(resourceId, FrameInterval());
    // Renders and codec are set before the insert below, so the table holds only decoders that are
    // ready for packets.
    decoder->UpdateRender();
    decoder->Init(kind, qMax(width, 0), qMax(height, 0));
    m_decoders.insert(resourceId, decoder);
    m_packetCounts.insert(resourceId, 0);
}

const C_TVideoRtpDepacketizer& C_TResourceStreamVideoProvider::Depacketizer(qint32 codec)
{
    // The lookup adds a null entry for a codec seen for the first time, filled on the next line.
    // One parser then serves every stream of that codec.
    std::unique_ptr<C_TVideoRtpDepacketizer>& parser = m_depacketizers[codec];
    if (!parser) parser = std::make_unique<C_TVideoRtpDepacketizer>(codec);
    return *parser;
}

void C_TResourceStreamVideoProvider::RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TResourceStreamVideoProvider::RtpData(%1,%2,%3)")
               .arg(length)
               .arg(header.m_ssrc)
               .arg(header.m_sequenceNumber));
    const quint32 id = header.m_ssrc;
    // The count has two uses: with a decoder it is 0 until the first parsed packet has been logged
    // and 1 after that; without one it counts the packets that found no decoder.
    auto count = m_packetCounts.find(id);
    if (count == m_packetCounts.end()) count = m_packetCounts.insert(id, 0);
    if (C_TWRTCVideoDecoder* decoder = m_decoders.value(id, nullptr)) {
        webrtc::RTPVideoHeader video;
        rtc::CopyOnWriteBuffer parsed;
        if (!Depacketizer(header.m_codec).Parse(payload, length, video, parsed)) {
            TLOG_ERROR(QStringLiteral("C_TResourceStreamVideoProvider::RtpData() RtpDepacketizer fail to parse data for codec ")
                       + QString::number(header.m_codec));
            return;
        }
        // The media header's values hold over what the payload says.
        video.width = header.m_width;
        video.height = header.m_height;
        video.rotation = Rotation(header.m_rotation);
        video.is_first_packet_in_frame = header.m_firstPacket;
        video.simulcastIdx = header.m_simulcastIndex;
        video.codec = C_TVideoRtpDepacketizer::ToCodecType(header.m_codec);
        video.playout_delay = webrtc::VideoPlayoutDelay(kPlayoutDelayMinMs, kPlayoutDelayMaxMs);
        decoder->InsertPacket(parsed.cdata(), static_cast<int>(parsed.size()), header, video);
        if (*count == 0) {
            TLOG1(QStringLiteral("VIDEO > C_TResourceStreamVideoProvider::RtpData() Receiving video data for stream res ")
                  + QString::number(id));
            *count = 1;
        }
        return;
    }
    // With the limit at 50, packets 1 to 50 only raise the count and are dropped. The 51st makes
    // the decoder and is dropped too, so decoding starts with the 52nd.
    if (++*count <= kOrphanPacketLimit) return;
    TLOG_ERROR(QStringLiteral("VIDEO > C_TResourceStreamVideoProvider::RtpData() No decoder found for rtp stream ")
               + QString::number(id) + QStringLiteral(" recreate it"));
    // No start message is at hand here, so codec and size come from the packet's own header. The
    // call inserts into m_packetCounts, so the iterator count must not be used after it.
    NewVideoStream(header.m_codec, id, header.m_width, header.m_height);
    m_packetCounts.insert(id, 0);
}

void C_TResourceStreamVideoProvider::RemoveResource(quint32 resourceId)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TResourceStreamVideoProvider::RemoveResource(%1)").arg(resourceId));
    C_TMutexLocker lock(&m_lock);
    if (m_localStreams.remove(resourceId))
        TLOG1(QStringLiteral("C_TResourceStreamVideoProvider() > End video Stream ") + QString::number(resourceId));
    // One id may be in either table, and an id in neither passes through without effect, since
    // take then returns null.
    if (C_TWRTCVideoDecoder* decoder = m_decoders.take(resourceId)) {
        // Stop waits for a frame on its way; no frame of the stream lands after it.
        decoder->Stop();
        m_retired.append(decoder);
    }
    // The frame buffer stays for a later restart.
    auto count = m_packetCounts.find(resourceId);
    // Packets still arriving after the end start again from zero, so up to 50 late ones do not
    // bring the stream back.
    if (count != m_packetCounts.end()) *count = 0;
}

void C_TResourceStreamVideoProvider::UpdateRenders()
{
    TASSERT_GUI_THREAD();
    C_TMutexLocker lock(&m_lock);
    for (C_TWRTCVideoDecoder* decoder : m_decoders) decoder->UpdateRender();
}

bool C_TResourceStreamVideoProvider::OnDecodedFrame(quint32 id, const webrtc::VideoFrame& frame, I_TVideoRender* target1,
                                                    I_TVideoRender* target2)
{
    const int width = frame.width();
    const int height = frame.height();
    // These bounds keep stride × height within kFrameBufferBytes, 1920 × 1080 × 4 = 8,294,400, so
    // the conversion below cannot run past the buffer.
    if (width <= 0 || height <= 0 || width > kMaxFrameWidth || height > kMaxFrameHeight) return false;
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    if (!resources) return false;
    // Held until the picture is stored: it also guards m_frameBuffers, which decoder and capture
    // threads share. Each return below has to unlock by hand first.
    resources->Lock();
    // Never GetResource: its placeholder rule reads the GUI thread's preview table.
    C_TResource* resource = id ? resources->GetMappedResource(id) : nullptr;
    if (!resource || resource->GetType() != I_TResource::TVideoStream) {
        resources->Unlock();
        return false;
    }
    auto* stream = static_cast<C_TResourceStream*>(resource);
    std::unique_ptr<quint8[]>& buffer = m_frameBuffers[id];
    const bool first = !buffer;
    // The buffer gets the largest size whatever the first frame measures, so a stream that grows
    // later needs no new allocation.
    if (first) buffer.reset(new (std::nothrow) quint8[kFrameBufferBytes]);
    if (!buffer) {
        // The null entry made by the lookup is taken out again, so the next frame counts as the
        // first and retries the allocation. The reference buffer is dead from here on.
        m_frameBuffers.erase(id);
        resources->Unlock();
        TLOG_ERROR(QStringLiteral("C_TResourceStreamVideoProvider::OnDecodedFrame() cannot reserve the frame buffer of ")
                   + QString::number(id));
        return false;
    }
    // The first frame gives the size; a stream made again under the id gets it too.
    if (first || stream->GetWidth() == C_TResourceStream::kUnset) stream->SetSize(width, height);
    // Rows are packed to this frame's width, not the largest one: a 640 pixel wide frame takes
    // 2560 bytes a row. The converter and the view must use the same stride.
    const int stride = width * 4;
    if (!C_TVideoFrameConverter::ToARGB(frame, buffer.get(), stride)) {
        resources->Unlock();
        TLOG_ERROR(QStringLiteral("C_TResourceStreamVideoProvider::OnDecodedFrame() cannot convert the frame of ")
                   + QString::number(id));
        return false;
    }
    const QImage view(buffer.get(), width, height, stride, QImage::Format_RGB32);
    // The view wraps the buffer without owning it, and a plain QImage copy of it would still share
    // those bytes. Both pushes run under the manager's lock, so a target must not wait there for a
    // thread that needs it.
    if (target1) target1->PushFrame(view);
    // The buffer is overwritten by the next frame: what is kept is a copy, one for both.
    const QImage copy = view.copy();
    if (target2) target2->PushFrame(copy);
    stream->SetFrame(copy);
    resources->Unlock();
    return true;
}
