/*
 * Plays the part of the sound card behind WebRTC's audio device interface, so that audio moves
 * only when a test asks for it. The engine registers its transport and switches recording and
 * playout on; a Step copies that state under the mutex, pushes 10 ms of microphone samples into
 * the transport, then pulls 10 ms of playout from it. Capture comes first, so the echo in a block
 * is made from playout of earlier steps. What was pulled serves both as the tests' record and as
 * the source of that echo. Device choices and volumes are merely stored, for the test to read
 * back.
 */
#pragma once
#include "c_ttestclock.h"

#include <api/make_ref_counted.h>
#include <modules/audio_device/include/audio_device.h>
#include <modules/audio_device/include/audio_device_default.h>

#include <QMutex>
#include <QString>
#include <QStringList>

#include <cmath>
#include <deque>
#include <functional>
#include <vector>

// A device module driven by the test: each Step makes one capture and one playout callback
// on the caller's thread (while recording and playing) and moves the test clock 10 ms. Its
// microphone is a function of the sample index (a sine, silence, a file's samples), optionally
// plus an echo of its own playout (gain and delay per tap). It records its playout.
// The engine's thread calls the configuration operations; the test thread calls Step.
class C_TStepAudioDevice : public webrtc::webrtc_impl::AudioDeviceModuleDefault<webrtc::AudioDeviceModule>
{
public:
    struct S_TTap
    {
        double m_gain;
        // Counted in samples at m_rate, on top of the one block by which playout already trails
        // capture in Step.
        int m_delaySamples;
    };

    // The reference count comes from the wrapper that make_ref_counted builds around the class, so
    // a plain local object of it cannot be made.
    static rtc::scoped_refptr<C_TStepAudioDevice> Create() { return rtc::make_ref_counted<C_TStepAudioDevice>(); }

    // Configuration, before the engine starts.
    int m_rate = 48000;          // both directions
    // Must be at least 1: Step takes the first channel of each frame out of a buffer of this many
    // channels. m_stereoPlayout is separate and sets only what StereoPlayoutIsAvailable reports.
    int m_playoutChannels = 1;
    bool m_stereoPlayout = false;
    // Names and guids pair up by index, and the name lists alone set the device counts.
    QStringList m_recordingNames, m_recordingGuids, m_playingNames, m_playingGuids;
    quint32 m_maxMicVolume = 65535;
    quint32 m_maxSpeakerVolume = 65535;
    // Reported to the engine only; it does not shift the echo, whose delay is in the taps.
    uint16_t m_delayMs = 0;
    // Gets an index that counts captured samples, so it stands still while nothing records. It
    // runs without m_mutex held and may call Played().
    std::function<qint16(qint64)> m_microphone = [](qint64) { return qint16(0); };
    std::vector<S_TTap> m_echo;
    C_TTestClock* m_clock = nullptr;

    // One capture and one playout callback; the clock then moves 10 ms.
    void Step()
    {
        webrtc::AudioTransport* callback = nullptr;
        bool recording = false, playing = false;
        {
            // Held for the copy only: the callbacks below may start or stop the device, which
            // takes this non-recursive mutex again. Such a change counts from the next Step.
            QMutexLocker lock(&m_mutex);
            callback = m_callback;
            recording = m_recording;
            playing = m_playing;
        }
        // Samples per channel in 10 ms: 480 at 48000, 441 at 44100.
        const size_t n = size_t(m_rate / 100);
        if (callback && recording) {
            std::vector<int16_t> mic(n);
            for (size_t i = 0; i < n; ++i) {
                double value = m_microphone(m_micSample + qint64(i));
                for (const S_TTap& tap : m_echo) {
                    // Lines the block up with the last n samples played, then goes back by the
                    // delay. With n 480, 480 samples played and a delay of 100, i = 0 gives -100
                    // and adds nothing, while i = 100 gives 0, the first sample played.
                    const qint64 at = qint64(m_played.size()) - qint64(n) + qint64(i) - tap.m_delaySamples;
                    if (at >= 0 && at < qint64(m_played.size())) value += tap.m_gain * m_played[size_t(at)];
                }
                // Limited after the echo is added: 30000 plus an echo of 5000 goes out as 32767
                // instead of wrapping to a negative sample.
                mic[i] = int16_t(std::clamp(std::lround(value), -32768L, 32767L));
            }
            m_micSample += qint64(n);
            uint32_t level = 0;
            // Two bytes a sample, one channel. The level handed back is dropped, so MicVolume
            // changes only through SetMicrophoneVolume.
            callback->RecordedDataIsAvailable(mic.data(), n, 2, 1, uint32_t(m_rate), m_delayMs, 0, 0, false, level);
        }
        if (callback && playing) {
            const size_t channels = size_t(m_playoutChannels);
            // Filled with a nonzero pattern, so samples the transport leaves unwritten do not pass
            // for silence in the record.
            std::vector<int16_t> out(n * channels, 0x5555);
            size_t written = 0;
            int64_t elapsed = 0, ntp = 0;
            callback->NeedMorePlayData(n, 2 * channels, channels, uint32_t(m_rate), out.data(), written, &elapsed,
                                       &ntp);
            QMutexLocker lock(&m_mutex);
            m_lastPlayout = out;
            // Keeps one sample per frame (0, 2, 4 and so on for two channels), so tap delays count
            // frames whatever the channel count.
            for (size_t i = 0; i < n; ++i) m_played.push_back(out[i * channels]);
        }
        // Moves even when neither callback ran, and after both, so they see the time at which the
        // block began.
        if (m_clock) m_clock->Advance(10);
    }

    // What the device played (first channel), and the last buffer whole.
    std::vector<qint16> Played() const
    {
        QMutexLocker lock(&m_mutex);
        return std::vector<qint16>(m_played.begin(), m_played.end());
    }
    std::vector<int16_t> LastPlayout() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastPlayout;
    }
    void ClearPlayed()
    {
        QMutexLocker lock(&m_mutex);
        // Also takes away the echo's source, so the next capture has none. The microphone index
        // and the last buffer stay.
        m_played.clear();
    }
    quint32 MicVolume() const { return m_micVolume.load(); }
    quint32 SpeakerVolume() const { return m_speakerVolume.load(); }
    bool IsRecording() const
    {
        QMutexLocker lock(&m_mutex);
        return m_recording;
    }
    bool IsPlaying() const
    {
        QMutexLocker lock(&m_mutex);
        return m_playing;
    }
    // -2 until a device is chosen, -1 after a choice by WindowsDeviceType, otherwise the index
    // given.
    int SelectedRecording() const { return m_selectedRecording.load(); }
    int SelectedPlaying() const { return m_selectedPlaying.load(); }

    // webrtc::AudioDeviceModule
    int32_t RegisterAudioCallback(webrtc::AudioTransport* callback) override
    {
        QMutexLocker lock(&m_mutex);
        m_callback = callback;
        return 0;
    }
    int32_t Init() override
    {
        m_initialized = true;
        return 0;
    }
    int32_t Terminate() override
    {
        m_initialized = false;
        return 0;
    }
    bool Initialized() const override { return m_initialized; }
    int16_t PlayoutDevices() override { return int16_t(m_playingNames.size()); }
    int16_t RecordingDevices() override { return int16_t(m_recordingNames.size()); }
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override
    {
        return Name(m_playingNames, m_playingGuids, index, name, guid);
    }
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override
    {
        return Name(m_recordingNames, m_recordingGuids, index, name, guid);
    }
    int32_t SetPlayoutDevice(uint16_t index) override
    {
        m_selectedPlaying = index;
        return 0;
    }
    int32_t SetPlayoutDevice(WindowsDeviceType) override
    {
        m_selectedPlaying = -1;
        return 0;
    }
    int32_t SetRecordingDevice(uint16_t index) override
    {
        m_selectedRecording = index;
        return 0;
    }
    int32_t SetRecordingDevice(WindowsDeviceType) override
    {
        m_selectedRecording = -1;
        return 0;
    }
    int32_t StartPlayout() override
    {
        QMutexLocker lock(&m_mutex);
        m_playing = true;
        return 0;
    }
    int32_t StopPlayout() override
    {
        QMutexLocker lock(&m_mutex);
        m_playing = false;
        return 0;
    }
    bool Playing() const override { return IsPlaying(); }
    int32_t StartRecording() override
    {
        QMutexLocker lock(&m_mutex);
        m_recording = true;
        return 0;
    }
    int32_t StopRecording() override
    {
        QMutexLocker lock(&m_mutex);
        m_recording = false;
        return 0;
    }
    bool Recording() const override { return IsRecording(); }
    int32_t SetSpeakerVolume(uint32_t volume) override
    {
        m_speakerVolume = volume;
        return 0;
    }
    int32_t MaxSpeakerVolume(uint32_t* maximum) const override
    {
        *maximum = m_maxSpeakerVolume;
        return 0;
    }
    int32_t SetMicrophoneVolume(uint32_t volume) override
    {
        m_micVolume = volume;
        return 0;
    }
    int32_t MaxMicrophoneVolume(uint32_t* maximum) const override
    {
        *maximum = m_maxMicVolume;
        return 0;
    }
    int32_t StereoPlayoutIsAvailable(bool* available) const override
    {
        *available = m_stereoPlayout;
        return 0;
    }
    int32_t PlayoutDelay(uint16_t* delayMs) const override
    {
        *delayMs = m_delayMs;
        return 0;
    }

private:
    static int32_t Name(const QStringList& names, const QStringList& guids, uint16_t index, char* name, char* guid)
    {
        // Past the last name the call fails and leaves both buffers untouched.
        if (index >= names.size()) return -1;
        const QByteArray n = names[index].toUtf8().left(webrtc::kAdmMaxDeviceNameSize - 1);
        // A device without a guid of its own answers with its name.
        const QByteArray g = (index < guids.size() ? guids[index] : names[index]).toUtf8().left(webrtc::kAdmMaxGuidSize - 1);
        // The extra byte is the terminating zero that QByteArray keeps after its data; the cut to
        // one less than the buffer size leaves room for it.
        std::memcpy(name, n.constData(), size_t(n.size()) + 1);
        std::memcpy(guid, g.constData(), size_t(g.size()) + 1);
        return 0;
    }

    mutable QMutex m_mutex;
    webrtc::AudioTransport* m_callback = nullptr;  // guarded by m_mutex
    bool m_recording = false;                      // guarded
    bool m_playing = false;                        // guarded
    std::deque<qint16> m_played;                   // guarded
    std::vector<int16_t> m_lastPlayout;            // guarded
    qint64 m_micSample = 0;                        // test thread
    std::atomic<bool> m_initialized{false};
    std::atomic<quint32> m_micVolume{0};
    std::atomic<quint32> m_speakerVolume{0};
    std::atomic<int> m_selectedRecording{-2};
    std::atomic<int> m_selectedPlaying{-2};
};
