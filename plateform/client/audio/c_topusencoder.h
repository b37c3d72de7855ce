#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <api/array_view.h>
#include <rtc_base/buffer.h>

#include <memory>

namespace webrtc {
class AudioEncoder;
}

// The engine's Opus encoder: 20-ms packets of 48-kHz mono voice, in-band FEC on, constant
// bitrate and DTX off, complexity 6, payload type 1. Opus refuses targets outside 6000 to
// 510000 bit/s, so the encoder is given the target clamped to that range.
// Threads: one user at a time (the capture thread).
class C_TOpusEncoder
{
public:
    static constexpr int kPayloadType = 1;
    static constexpr int kSampleRateHz = 48000;
    static constexpr int kSamplesPer10Ms = 480;
    static constexpr int kMinBitrate = 6000;
    static constexpr int kMaxBitrate = 510000;

    explicit C_TOpusEncoder(int targetBitsPerSecond);
    ~C_TOpusEncoder();
    C_TOpusEncoder(const C_TOpusEncoder&) = delete;
    C_TOpusEncoder& operator=(const C_TOpusEncoder&) = delete;

    bool IsValid() const { return m_encoder != nullptr; }
    static int Clamp(int bitsPerSecond);

    void SetTargetBitrate(int bitsPerSecond);
    // The link's state: smoothed round trip, loss as a fraction and the target bitrate.
    void SetNetwork(qint64 rttMs, float lossFraction, int bitsPerSecond);
    // 10 ms of 48-kHz mono samples stamped with the RTP timestamp of their first sample;
    // a packet comes out every second call (empty otherwise).
    QByteArray Encode(quint32 timestamp, const qint16* samples);
    // The same into the encoder's own buffer, valid until the next call: no allocation once
    // the buffer has grown to a packet's size.
    rtc::ArrayView<const uint8_t> EncodeInPlace(quint32 timestamp, const qint16* samples);

private:
    std::unique_ptr<webrtc::AudioEncoder> m_encoder;
    rtc::Buffer m_encoded;
};
