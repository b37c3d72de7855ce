#include "c_tvoicedetector.h"

#include "tprocessmaker.h"

#include <common_audio/vad/include/webrtc_vad.h>

#include <algorithm>

namespace {
constexpr int kDetectors = 4;
constexpr int kRate = 48000;

TProcessMaker<C_TVoiceDetector::Maker>& VoiceDetectorMaker()
{
    static TProcessMaker<C_TVoiceDetector::Maker> maker;
    return maker;
}
}  // namespace

struct C_TVoiceDetector::Handles
{
    VadInst* m_vad[kDetectors] = {};
};

std::unique_ptr<C_TVoiceDetector> C_TVoiceDetector::Create()
{
    const Maker maker = VoiceDetectorMaker().Get();
    if (maker) return maker();
    return std::make_unique<C_TVoiceDetector>();
}

void C_TVoiceDetector::SetMaker(Maker maker)
{
    VoiceDetectorMaker().Set(std::move(maker));
}

C_TVoiceDetector::C_TVoiceDetector() : m_handles(std::make_unique<Handles>())
{
    for (int i = 0; i < kDetectors; ++i) m_handles->m_vad[i] = WebRtcVad_Create();
    Reset();
}

C_TVoiceDetector::~C_TVoiceDetector()
{
    for (VadInst* vad : m_handles->m_vad) {
        if (vad) WebRtcVad_Free(vad);
    }
}

int C_TVoiceDetector::Process(int level, const qint16* samples, int count)
{
    if (level < 0 || level >= kDetectors || !m_handles->m_vad[level] || !samples) return -1;
    // Pieces of at most 30 ms; a further piece is looked at only when the last held no voice.
    constexpr int kPiece = kRate * 30 / 1000;
    int result = 0;
    for (int at = 0; at < count && result == 0;) {
        int piece = std::min(kPiece, count - at);
        // The detector takes 10, 20 or 30 ms.
        piece -= piece % (kRate / 100);
        if (piece == 0) break;
        result = WebRtcVad_Process(m_handles->m_vad[level], kRate, samples + at, size_t(piece));
        at += piece;
    }
    return result;
}

void C_TVoiceDetector::Reset()
{
    for (int i = 0; i < kDetectors; ++i) {
        if (!m_handles->m_vad[i]) continue;
        WebRtcVad_Init(m_handles->m_vad[i]);
        WebRtcVad_set_mode(m_handles->m_vad[i], i);
    }
}
