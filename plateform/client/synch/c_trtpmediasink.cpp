#include "c_trtpmediasink.h"

#include "c_tclock.h"
#include "c_trtpreceivestatistics.h"
#include "i_trtpdatarenderer.h"
#include "s_tmediabuffer.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"
#include "s_tvideostream.h"
#include "tguithread.h"

#include <QByteArray>
#include <QtEndian>

#include <iterator>

namespace {
constexpr quint32 kAudioClockPerMs = 48;

quint16 SinkU16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

quint32 SinkU32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

quint8 SinkU8(const QByteArray& bytes, int at)
{
    return static_cast<quint8>(bytes.at(at));
}
}  // namespace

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
    m_alive->store(false);
}

void C_TRtpMediaSink::SetRenderer(I_TRtpDataRenderer* renderer)
{
    m_renderer = renderer;
    // Packets already queued for the old renderer are dropped.
    if (!renderer) {
        m_alive->store(false);
        m_alive = std::make_shared<std::atomic<bool>>(true);
    }
}

bool C_TRtpMediaSink::ReadAudioHeader(const QByteArray& mediaHeader, S_TRtpHeader& header)
{
    if (mediaHeader.size() < kAudioHeaderSize) return false;
    header = S_TRtpHeader();
    header.m_marker = SinkU8(mediaHeader, 0) != 0;
    header.m_payloadType = SinkU8(mediaHeader, 1);
    for (int i = 0; i < 4; ++i) header.m_audioFields[i] = SinkU8(mediaHeader, 2 + i);
    header.m_sequenceNumber = SinkU16(mediaHeader, 6);
    header.m_ssrc = SinkU32(mediaHeader, 8);
    header.m_timestamp = SinkU32(mediaHeader, 12);
    return true;
}

bool C_TRtpMediaSink::ReadVideoHeader(const QByteArray& mediaHeader, S_TRtpHeader& header)
{
    if (mediaHeader.size() < kVideoHeaderSize) return false;
    header = S_TRtpHeader();
    header.m_marker = SinkU8(mediaHeader, 0) != 0;
    header.m_payloadType = SinkU8(mediaHeader, 1);
    header.m_videoField2 = SinkU8(mediaHeader, 2);
    header.m_videoField3 = SinkU8(mediaHeader, 3);
    header.m_sequenceNumber = SinkU16(mediaHeader, 4);
    header.m_ssrc = SinkU32(mediaHeader, 6);
    header.m_timestamp = SinkU32(mediaHeader, 10);
    header.m_videoField14 = SinkU16(mediaHeader, 14);
    header.m_videoField16 = SinkU16(mediaHeader, 16);
    header.m_videoFlag18 = SinkU8(mediaHeader, 18);
    header.m_rotation = RotationOf(SinkU8(mediaHeader, 19));
    header.m_codec = CodecOf(header.m_payloadType);
    return true;
}

qint32 C_TRtpMediaSink::RotationOf(quint8 code)
{
    // Quarter turns: codes 1 to 3 stand for 90, 180 and 270 degrees, anything else for none.
    return code >= 1 && code <= 3 ? qint32(code) * 90 : 0;
}

qint32 C_TRtpMediaSink::CodecOf(quint8 payloadType)
{
    // The video payload types of the three codecs, in the codecs' order.
    static constexpr quint8 kFirstPayloadType = 100;
    static constexpr S_TVideoStream::Codec kCodecs[] = {S_TVideoStream::kCodecVP8, S_TVideoStream::kCodecVP9,
                                                         S_TVideoStream::kCodecH264};
    const int index = int(payloadType) - kFirstPayloadType;
    return index >= 0 && index < int(std::size(kCodecs)) ? kCodecs[index] : S_TVideoStream::kCodecNone;
}

quint32 C_TRtpMediaSink::AudioArrival()
{
    return static_cast<quint32>(static_cast<quint64>(C_TClock::MonotonicMs()) * kAudioClockPerMs);
}

quint32 C_TRtpMediaSink::VideoArrival()
{
    return static_cast<quint32>(static_cast<quint64>(C_TClock::MonotonicMs()));
}

void C_TRtpMediaSink::Deliver(S_TMediaBuffer* message)
{
    if (!message) return;
    S_TRtpHeader header;
    quint32 arrival = 0;
    const char* payload = nullptr;
    int length = 0;
    if (message->GetType() == S_TSoundBuffer::kType) {
        if (!ReadAudioHeader(message->m_mediaHeader, header)) return;
        arrival = AudioArrival();
    } else if (message->GetType() == S_TVideoBuffer::kType) {
        if (!ReadVideoHeader(message->m_mediaHeader, header)) return;
        arrival = VideoArrival();
    } else {
        return;
    }
    I_TRtpDataRenderer* renderer = m_renderer.load();
    if (!renderer) return;
    if (m_statistics) m_statistics->AddPacket(header, arrival, message->m_counter);

    if (message->GetType() == S_TSoundBuffer::kType) {
        auto* sound = static_cast<S_TSoundBuffer*>(message);
        payload = sound->GetSamples();
        length = payload ? sound->GetSamplesSize() : 0;
    } else {
        auto* video = static_cast<S_TVideoBuffer*>(message);
        payload = video->GetVideo();
        length = payload ? video->GetVideoSize() : 0;
    }
    if (!m_renderOnGuiThread) {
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
