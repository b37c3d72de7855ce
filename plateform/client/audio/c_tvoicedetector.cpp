/*
 * Decides whether a run of 48-kHz samples holds voice, using WebRTC's voice activity detector.
 * Create asks the installed maker or builds a detector itself. Process sets the requested level
 * and feeds the samples piece by piece, while Reset starts the detector afresh at the last level.
 */
#include "c_tvoicedetector.h"

#include "tprocessmaker.h"

#include <common_audio/vad/include/webrtc_vad.h>

#include <algorithm>

namespace {
constexpr int kLevels = 4;
constexpr int kRate = 48000;

TProcessMaker<C_TVoiceDetector::Maker>& VoiceDetectorMaker()
{
    static TProcessMaker<C_TVoiceDetector::Maker> maker;
    return maker;
}
}  // namespace

struct C_TVoiceDetector::Handles
{
    VadInst* m_vad = nullptr;
    int m_level = 3;  // the mode set on m_vad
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
    // When this gives null, Reset does nothing and Process returns -1.
    m_handles->m_vad = WebRtcVad_Create();
    Reset();
}

C_TVoiceDetector::~C_TVoiceDetector()
{
    if (m_handles->m_vad) WebRtcVad_Free(m_handles->m_vad);
}

int C_TVoiceDetector::Process(int level, const qint16* samples, int count)
{
    if (level < 0 || level >= kLevels || !m_handles->m_vad || !samples) return -1;
    if (level != m_handles->m_level) {
        m_handles->m_level = level;
        WebRtcVad_set_mode(m_handles->m_vad, level);
    }
    // Pieces of at most 30 ms; a further piece is looked at only when the last held no voice.
    constexpr int kPiece = kRate * 30 / 1000;
    int result = 0;
    // An error ends the loop as voice does. With 2000 samples the pieces are 1440 and 480, and the
    // last 80 are not looked at; fewer than 480 samples give 0.
    for (int at = 0; at < count && result == 0;) {
        int piece = std::min(kPiece, count - at);
        // The detector takes 10, 20 or 30 ms.
        piece -= piece % (kRate / 100);
        if (piece == 0) break;
        result = WebRtcVad_Process(m_handles->m_vad, kRate, samples + at, size_t(piece));
        at += piece;
    }
    return result;
}

void C_TVoiceDetector::Reset()
{
    if (!m_handles->m_vad) return;
    // Initialising also resets the mode, so the level is set again after it. Otherwise Process
    // would find m_level unchanged and leave the wrong mode in place.
    WebRtcVad_Init(m_handles->m_vad);
    WebRtcVad_set_mode(m_handles->m_vad, m_handles->m_level);
}
