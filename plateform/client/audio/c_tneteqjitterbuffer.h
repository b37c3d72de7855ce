#pragma once
#include "i_tjitterbuffer.h"

#include <functional>
#include <memory>

namespace webrtc {
class NetEq;
}

// The jitter buffer of one remote user on WebRTC's NetEq, decoding Opus (payload type 1) to
// 48 kHz mono, at most 75 packets and 2000 ms, on the project's clock.
class C_TNetEqJitterBuffer final : public I_TJitterBuffer
{
public:
    using Maker = std::function<std::unique_ptr<I_TJitterBuffer>()>;

    // A new jitter buffer from the installed maker; NetEq when none is installed. Null when
    // it cannot be made.
    static std::unique_ptr<I_TJitterBuffer> Create();
    // Installs a maker (tests); an empty one restores NetEq.
    static void SetMaker(Maker maker);

    C_TNetEqJitterBuffer();
    ~C_TNetEqJitterBuffer() override;
    bool IsValid() const { return m_netEq != nullptr; }

    int InsertPacket(const S_TRtpHeader& header, const quint8* payload, int length) override;
    int GetAudio(webrtc::AudioFrame* frame, bool* muted) override;

private:
    std::unique_ptr<webrtc::NetEq> m_netEq;
};
