#include "c_tneteqjitterbuffer.h"

#include "c_twebrtcclock.h"
#include "s_trtpheader.h"
#include "tlog.h"
#include "tprocessmaker.h"

#include <api/array_view.h>
#include <api/audio/audio_frame.h>
#include <api/audio_codecs/audio_decoder_factory_template.h>
#include <api/audio_codecs/opus/audio_decoder_opus.h>
#include <api/neteq/neteq.h>
#include <modules/audio_coding/neteq/default_neteq_factory.h>

namespace {
// The jitter buffer's settings; the rest keep WebRTC's defaults.
struct S_TJitterSettings
{
    static constexpr size_t kMaxPackets = 75;      // packets held at most
    static constexpr int kMaxDelayMs = 2000;       // delay held at most
    static constexpr int kSampleRateHz = 48000;    // so that the first frames are 480 samples too
    static constexpr int kOpusPayloadType = 1;     // the senders' Opus payload type
};

TProcessMaker<C_TNetEqJitterBuffer::Maker>& JitterBufferMaker()
{
    static TProcessMaker<C_TNetEqJitterBuffer::Maker> maker;
    return maker;
}
}  // namespace

std::unique_ptr<I_TJitterBuffer> C_TNetEqJitterBuffer::Create()
{
    const Maker maker = JitterBufferMaker().Get();
    if (maker) return maker();
    auto buffer = std::make_unique<C_TNetEqJitterBuffer>();
    if (!buffer->IsValid()) return nullptr;
    return buffer;
}

void C_TNetEqJitterBuffer::SetMaker(Maker maker)
{
    JitterBufferMaker().Set(std::move(maker));
}

C_TNetEqJitterBuffer::C_TNetEqJitterBuffer()
{
    webrtc::NetEq::Config config;
    config.max_packets_in_buffer = S_TJitterSettings::kMaxPackets;
    config.max_delay_ms = S_TJitterSettings::kMaxDelayMs;
    config.sample_rate_hz = S_TJitterSettings::kSampleRateHz;
    config.enable_post_decode_vad = false;
    m_netEq = webrtc::DefaultNetEqFactory().CreateNetEq(
        config, webrtc::CreateAudioDecoderFactory<webrtc::AudioDecoderOpus>(), C_TWebrtcClock::Get());
    if (!m_netEq) {
        TLOG_ERROR(QStringLiteral("C_TNetEqJitterBuffer > cannot create NetEq"));
        return;
    }
    // Opus is registered as stereo, as SDP names it; it decodes mono streams as mono.
    if (!m_netEq->RegisterPayloadType(S_TJitterSettings::kOpusPayloadType, webrtc::SdpAudioFormat("opus", 48000, 2))) {
        TLOG_ERROR(QStringLiteral("C_TNetEqJitterBuffer > cannot register Opus"));
        m_netEq.reset();
        return;
    }
    m_netEq->DisableVad();
}

C_TNetEqJitterBuffer::~C_TNetEqJitterBuffer() = default;

int C_TNetEqJitterBuffer::InsertPacket(const S_TRtpHeader& header, const quint8* payload, int length)
{
    webrtc::RTPHeader rtp;
    rtp.markerBit = header.m_marker;
    rtp.payloadType = header.m_payloadType;
    rtp.sequenceNumber = header.m_sequenceNumber;
    rtp.timestamp = header.m_timestamp;
    rtp.ssrc = header.m_ssrc;
    // A payload that did not decrypt is empty: NetEq's own call for such packets keeps its
    // sequence accounting without a decode.
    if (!payload || length <= 0) {
        m_netEq->InsertEmptyPacket(rtp);
        return 0;
    }
    return m_netEq->InsertPacket(rtp, rtc::ArrayView<const uint8_t>(payload, size_t(length)));
}

int C_TNetEqJitterBuffer::GetAudio(webrtc::AudioFrame* frame, bool* muted)
{
    return m_netEq->GetAudio(frame, muted);
}
