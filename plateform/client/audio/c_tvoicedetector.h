#pragma once
#include <QtGlobal>

#include <functional>
#include <memory>

// The engine's voice activity detector, of aggressiveness 0 to 3 (the level asked), on 48-kHz
// frames of 10, 20 or 30 ms. One detector serves every level: the engine asks one level at a
// time, and a change of level sets its mode. The maker is a seam: another may be installed.
// Threads: one user at a time (the capture thread, or the engine's thread while stopped).
class C_TVoiceDetector
{
public:
    using Maker = std::function<std::unique_ptr<C_TVoiceDetector>()>;

    static std::unique_ptr<C_TVoiceDetector> Create();
    static void SetMaker(Maker maker);

    C_TVoiceDetector();
    virtual ~C_TVoiceDetector();
    C_TVoiceDetector(const C_TVoiceDetector&) = delete;
    C_TVoiceDetector& operator=(const C_TVoiceDetector&) = delete;

    // 1 voice, 0 none, -1 error, from the detector of that level (0..3).
    virtual int Process(int level, const qint16* samples, int count);
    // Back to the initial state, at the level last asked.
    virtual void Reset();

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};
