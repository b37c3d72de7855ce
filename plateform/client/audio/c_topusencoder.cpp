/*
 * Turns 10-ms blocks of voice into Opus packets through WebRTC's encoder. The constructor sets it
 * up, SetTargetBitrate and SetNetwork adapt it to the link, and Encode and EncodeInPlace feed it.
 * Without an encoder the setters do nothing and the encode calls give an empty result.
 */
#include "c_topusencoder.h"

#include <api/audio_codecs/opus/audio_encoder_opus.h>
#include <rtc_base/buffer.h>

#include <algorithm>

namespace {
// The period over which the uplink bandwidth estimate holds.
constexpr qint64 kBandwidthPeriodMs = 2500;
constexpr int kComplexity = 6;
}  // namespace

C_TOpusEncoder::C_TOpusEncoder(int targetBitsPerSecond)
{
    webrtc::AudioEncoderOpusConfig config;
    // One packet spans two input blocks, 2 x 480 samples.
    config.frame_size_ms = 20;
    config.num_channels = 1;
    config.application = webrtc::AudioEncoderOpusConfig::ApplicationMode::kVoip;
    config.bitrate_bps = Clamp(targetBitsPerSecond);
    // The encoder weighs this redundancy by the loss that SetNetwork reports.
    config.fec_enabled = true;
    config.cbr_enabled = false;
    config.dtx_enabled = false;
    config.max_playback_rate_hz = kSampleRateHz;
    config.complexity = kComplexity;
    config.payload_type = kPayloadType;
    m_encoder = webrtc::AudioEncoderOpus::MakeAudioEncoder(config, kPayloadType);
    if (m_encoder) m_encoder->OnReceivedTargetAudioBitrate(Clamp(targetBitsPerSecond));
}

C_TOpusEncoder::~C_TOpusEncoder() = default;

int C_TOpusEncoder::Clamp(int bitsPerSecond)
{
    // For example, 1000 becomes 6000 and 600000 becomes 510000.
    return std::clamp(bitsPerSecond, kMinBitrate, kMaxBitrate);
}

void C_TOpusEncoder::SetTargetBitrate(int bitsPerSecond)
{
    if (m_encoder) m_encoder->OnReceivedTargetAudioBitrate(Clamp(bitsPerSecond));
}

void C_TOpusEncoder::SetNetwork(qint64 rttMs, float lossFraction, int bitsPerSecond)
{
    if (!m_encoder) return;
    // Limited before the cast, so a huge 64-bit value cannot wrap in an int.
    m_encoder->OnReceivedRtt(int(std::clamp<qint64>(rttMs, 0, 60000)));
    m_encoder->OnReceivedUplinkPacketLossFraction(std::clamp(lossFraction, 0.0f, 1.0f));
    m_encoder->OnReceivedUplinkBandwidth(Clamp(bitsPerSecond), kBandwidthPeriodMs);
    m_encoder->OnReceivedTargetAudioBitrate(Clamp(bitsPerSecond));
}

QByteArray C_TOpusEncoder::Encode(quint32 timestamp, const qint16* samples)
{
    const rtc::ArrayView<const uint8_t> packet = EncodeInPlace(timestamp, samples);
    // Copies the packet, so the result outlives the next call.
    return QByteArray(reinterpret_cast<const char*>(packet.data()), int(packet.size()));
}

rtc::ArrayView<const uint8_t> C_TOpusEncoder::EncodeInPlace(quint32 timestamp, const qint16* samples)
{
    // The encoder appends to the buffer, so the previous packet must go first. Clearing before the
    // checks also leaves nothing old behind on an early return.
    m_encoded.Clear();  // keeps its capacity
    if (!m_encoder || !samples) return {};
    m_encoder->Encode(timestamp, rtc::ArrayView<const int16_t>(samples, kSamplesPer10Ms), &m_encoded);
    return rtc::ArrayView<const uint8_t>(m_encoded.data(), m_encoded.size());
}
