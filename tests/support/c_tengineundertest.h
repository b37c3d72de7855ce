#pragma once
#include "c_taudioroomlinkrecorder.h"
#include "c_tsequenceraudioadd.h"
#include "c_twrtcaudioimpl.h"
#include "tloglevellines.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

// An audio engine of a test's own, on the device that the installed maker gives: its numbered
// options, settings, recorder room link and mixer are the test's, set before StartEngine.
class C_TEngineUnderTest
{
public:
    ~C_TEngineUnderTest() { StopEngine(); }

    // Runs the engine's thread until its Init has run (the log drained first), and starts the
    // audio when asked.
    void StartEngine(bool audio)
    {
        TestLogLines::TakeLevelAndText();
        m_engine = std::make_unique<C_TWRTCAudioImpl>(
            m_settings, [this](int n) { return m_options.count(n) ? m_options.at(n) : 0; }, 40000, &m_link, &m_mixer,
            &m_lastVoice);
        m_engine->moveToThread(m_engine.get());
        m_engine->start();
        m_engine->WaitInitialised();
        if (audio) Call([this] { m_engine->StartAudio(); });
    }
    void StopEngine()
    {
        if (!m_engine) return;
        Call([this] { m_engine->Shut(); });
        m_engine->wait();
        m_engine.reset();
    }
    // Runs fn on the engine's thread and waits for it.
    void Call(const std::function<void()>& fn)
    {
        QMetaObject::invokeMethod(m_engine.get(), fn, Qt::BlockingQueuedConnection);
    }

    std::map<int, int> m_options;
    AudioSettings m_settings;
    C_TAudioRoomLinkRecorder m_link;
    C_TSequencerAudioAdd m_mixer;
    std::atomic<qint64> m_lastVoice{0};
    std::unique_ptr<C_TWRTCAudioImpl> m_engine;  // goes first: it uses the members above
};
