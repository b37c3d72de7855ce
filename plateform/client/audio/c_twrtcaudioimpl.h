#pragma once
#include "audiosettings.h"
#include "rawrecording.h"

#include "c_tmutexlocker.h"
#include "c_tthreadchecker.h"
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <api/scoped_refptr.h>
#include <modules/audio_device/include/audio_device_defines.h>

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <memory>

namespace webrtc {
class AudioDeviceModule;
class AudioFrame;
class AudioProcessing;
template <typename T>
class PushResampler;
}
class C_TOpusEncoder;
class C_TSequencerAudioAdd;
class C_TSoundBuffer;
class C_TVoiceDetector;
class I_TAudioRoomLink;
class S_TSoundBuffer;

// The audio engine: a thread of its own that owns the audio device module, the processing
// module, the Opus encoder and the voice detectors, and serves the device's capture and
// playout callbacks. The audio manager drives it only through queued signals, so every slot
// runs on the engine's thread.
//
// Threads: slots and Init on the engine's thread; RecordedDataIsAvailable on the device's
// capture thread; NeedMorePlayData on its render thread; GetRecordingDevices,
// GetPlayingDevices, CreateSoundBuffer and GetRawRecording on the caller's. m_lock guards the
// raw recording and the local clips; m_moduleLock the published device module. Values the
// slots set and the callbacks read are atomics. The ring, the hangover, the RTP timestamp and
// the sequence number belong to the capture thread.
class C_TWRTCAudioImpl : public QThread, public webrtc::AudioTransport
{
    Q_OBJECT
public:
    // Reads a numbered option of the client configuration.
    using OptionReader = std::function<int(int)>;

    // None is owned; the room link and the mixer may be null. lastVoiceTime: the manager's
    // speaking state (ms since the epoch), written on voiced frames.
    C_TWRTCAudioImpl(const AudioSettings& settings, OptionReader options, int targetBitrate,
                     I_TAudioRoomLink* roomLink, C_TSequencerAudioAdd* mixer, std::atomic<qint64>* lastVoiceTime);
    ~C_TWRTCAudioImpl() override;

    // Blocks until the engine thread has run Init (or ended it early).
    void WaitInitialised();
    bool HasDeviceModule() const;

    QStringList GetRecordingDevices();
    QStringList GetPlayingDevices();
    // Makes a local clip at the playout format and lists it.
    void CreateSoundBuffer(const RawRecording& sound);
    // Adds every listed clip into a playout buffer of n samples per channel; empty clips go.
    void MixLocalSounds(qint16* buffer, int n, int channels);
    // A copy of the raw recording that owns its samples.
    RawRecording GetRawRecording() const;

    bool IsMicroMuted() const { return m_microMuted.load(); }
    bool IsSpeakerMuted() const { return m_speakerMuted.load(); }
    bool IsRunning() const { return m_running.load(); }
    int GetVADLevel() const { return m_vadLevel.load(); }
    int GetTargetBitrate() const { return m_targetBitrate.load(); }
    bool IsAGCOn() const { return m_settings.m_gainControl; }
    bool IsVADOn() const { return m_vad.load(); }
    int GetPlayoutSamplesPer10Ms() const { return m_playoutSamples.load(); }
    int GetRecordingDeviceIndex() const { return m_recordingIndex.load(); }
    int GetPlayingDeviceIndex() const { return m_playingIndex.load(); }
    int GetLocalClipCount() const;

    // The level of a frame, 0..104, from its largest and smallest sample.
    static int Level(qint16 max, qint16 min);

    // webrtc::AudioTransport
    int32_t RecordedDataIsAvailable(const void* samples, size_t n, size_t bytesPerSample, size_t channels,
                                    uint32_t rate, uint32_t totalDelayMs, int32_t clockDrift, uint32_t micLevel,
                                    bool keyPressed, uint32_t& newMicLevel) override;
    int32_t NeedMorePlayData(size_t n, size_t bytesPerSample, size_t channels, uint32_t rate, void* destination,
                             size_t& samplesOut, int64_t* elapsedMs, int64_t* ntpMs) override;
    void PullRenderData(int, int, size_t, size_t, void*, int64_t*, int64_t*) override {}

public slots:
    void Shut();
    void StartAudio();
    void StopAudio();
    void MuteSpeaker(bool mute);
    void MuteMicro(bool mute);
    void SetAGC(bool on);
    void SetVAD(bool on);
    void SetVADLevel(int level);
    void SetSpeakerVolume(quint32 percent);
    void SetMicroVolume(quint32 percent);
    void SetRecordingDevice(int index);
    void SetPlayingDevice(int index);
    void StartLocalRawRecord(int ms);
    void SetTargetBitrate(int bitsPerSecond);
    void SetAllowMic(bool allow);
    void SetAllowSpeaker(bool allow);

protected:
    void run() override;

private:
    void Init();
    void ApplyProcessingConfig();
    QStringList DeviceNames(bool recording);
    void SelectDevice(bool recording, int index);
    rtc::scoped_refptr<webrtc::AudioDeviceModule> Module() const;
    quint32 VolumeOf(quint32 percent, quint32 maximum) const;
    void SendHeld(std::unique_ptr<S_TSoundBuffer> message, quint32 timestamp, int slot);
    void RecordRaw(const webrtc::AudioFrame& frame);
    void GiveReverseStream(const webrtc::AudioFrame& play);
    void FreeFinishedClips();
    void PostMicLevel(int level);
    void PostNotRecording();

    // The engine's thread: run() takes it, the slots and Init check it.
    C_TThreadChecker m_engineThread;
    AudioSettings m_settings;  // engine thread after construction
    const OptionReader m_options;
    I_TAudioRoomLink* const m_roomLink;
    C_TSequencerAudioAdd* const m_mixer;
    std::atomic<qint64>* const m_lastVoiceTime;

    mutable C_TMutex m_moduleLock;
    rtc::scoped_refptr<webrtc::AudioDeviceModule> m_module TGUARDED_BY(m_moduleLock);
    rtc::scoped_refptr<webrtc::AudioProcessing> m_processing;
    std::unique_ptr<C_TOpusEncoder> m_encoder;
    std::unique_ptr<C_TVoiceDetector> m_detector;
    // (1) microphone to capture frame is a copy here; (2) capture to 48 kHz mono; (3) capture
    // to the raw recording; (4) playout to 32 kHz for the echo canceller; (5) mix to playout.
    std::unique_ptr<webrtc::PushResampler<int16_t>> m_resamplers[5];
    std::unique_ptr<webrtc::AudioFrame> m_captureFrame;  // capture thread
    std::unique_ptr<webrtc::AudioFrame> m_playFrame;     // render thread
    std::unique_ptr<webrtc::AudioFrame> m_mixFrame;      // render thread
    std::unique_ptr<webrtc::AudioFrame> m_reverseFrame;  // render thread
    std::vector<int16_t> m_reverseOut;                   // render thread; what the module gives back
    std::unique_ptr<webrtc::AudioFrame> m_rawFrame TGUARDED_BY(m_lock);  // capture thread

    quint32 m_rtpTimestamp = 0;  // capture thread
    quint16 m_rtpSequence = 0;   // capture thread
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_microMuted{false};
    std::atomic<bool> m_speakerMuted{false};
    std::atomic<bool> m_microAllowed{true};
    std::atomic<bool> m_speakerAllowed{true};
    std::atomic<bool> m_vad{true};
    std::atomic<int> m_vadLevel{3};
    std::atomic<bool> m_firstFrame{true};
    std::atomic<bool> m_recordingListLogged{false};
    std::atomic<bool> m_playingListLogged{false};
    std::atomic<int> m_targetBitrate{0};
    std::atomic<bool> m_bitrateChanged{false};
    std::atomic<int> m_recordingIndex{0};
    std::atomic<int> m_playingIndex{0};
    QString m_recordingIdentity;  // engine thread
    QString m_playingIdentity;    // engine thread
    std::atomic<int> m_microVolume{70};
    std::atomic<int> m_speakerVolume{70};
    quint32 m_maxMicroVolume = 65535;    // engine thread
    quint32 m_maxSpeakerVolume = 65535;  // engine thread
    std::atomic<int> m_playoutSamples{480};

    mutable C_TMutex m_lock;
    std::vector<qint16> m_raw TGUARDED_BY(m_lock);  // the raw recording
    quint32 m_rawRate TGUARDED_BY(m_lock) = 0;
    qint64 m_rawEndMs TGUARDED_BY(m_lock) = 0;
    quint32 m_rawWrite TGUARDED_BY(m_lock) = 0;
    std::atomic<bool> m_rawActive{false};  // a raw recording runs; set under m_lock
    std::list<std::unique_ptr<C_TSoundBuffer>> m_clips TGUARDED_BY(m_lock);
    std::list<std::unique_ptr<C_TSoundBuffer>> m_finished TGUARDED_BY(m_lock);  // freed on the engine's thread
    int m_finishedWake = -1;  // eventfd: the render thread wakes the engine's thread for them
    std::vector<qint16> m_clipScratch TGUARDED_BY(m_lock);

    int m_levelCounter = 0;   // capture thread; 1 to 6
    int m_previousVoice = 0;  // capture thread
    int m_hangover = 0;       // capture thread
    std::array<std::unique_ptr<S_TSoundBuffer>, 5> m_ring;  // capture thread
    int m_ringIndex = 0;                                    // capture thread

    QSemaphore m_initialised;
};
