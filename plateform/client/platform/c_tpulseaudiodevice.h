#pragma once
#include "c_tmutexlocker.h"
#include <QString>
#include <QVector>

#include <api/scoped_refptr.h>
#include <modules/audio_device/include/audio_device.h>
#include <modules/audio_device/include/audio_device_default.h>

#include <atomic>
#include <thread>

// The audio device module on a PulseAudio server (the one PULSE_SERVER names, or the user's):
// the recording devices are the server's sources and the playout devices its sinks, in the
// server's order; a device's name is its description and its GUID its PulseAudio name; the
// default communication device is the server's default source or sink.
//
// One record and one playback stream of 10-ms blocks, at the device's rate, mono or stereo as
// the device allows, each served by a thread of its own that calls the engine's callbacks; the
// total delay reported is the record plus the playback latency. Volumes are the program's own,
// on 0..65535, applied linearly to the samples, so that a percentage is an amplitude factor.
//
// The device lists come from one connection to the server, made at the first listing and kept
// until Terminate: each count the engine asks for is a query on it, not a new connection.
//
// Threads: the configuration calls on the engine's thread; the device lists also on the GUI
// thread, under m_listLock (the listing connection under m_queryLock, taken first); each stream thread alone with its stream. The callbacks never run
// with a lock of this layer held. StopRecording and StopPlayout return once their thread ended.
class C_TPulseAudioDevice : public webrtc::webrtc_impl::AudioDeviceModuleDefault<webrtc::AudioDeviceModule>
{
public:
    // Null when no server answers within 3 s (no autospawn).
    static rtc::scoped_refptr<webrtc::AudioDeviceModule> Create();

    C_TPulseAudioDevice();
    ~C_TPulseAudioDevice() override;

    int32_t RegisterAudioCallback(webrtc::AudioTransport* callback) override;
    int32_t Init() override;
    int32_t Terminate() override;
    bool Initialized() const override { return m_initialized.load(); }

    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t SetPlayoutDevice(uint16_t index) override;
    int32_t SetPlayoutDevice(WindowsDeviceType device) override;
    int32_t SetRecordingDevice(uint16_t index) override;
    int32_t SetRecordingDevice(WindowsDeviceType device) override;

    int32_t InitPlayout() override;
    bool PlayoutIsInitialized() const override { return m_playoutInitialized.load(); }
    int32_t InitRecording() override;
    bool RecordingIsInitialized() const override { return m_recordingInitialized.load(); }
    int32_t StartPlayout() override;
    int32_t StopPlayout() override;
    bool Playing() const override { return m_playing.load(); }
    int32_t StartRecording() override;
    int32_t StopRecording() override;
    bool Recording() const override { return m_recording.load(); }

    int32_t InitSpeaker() override { return Initialized() ? 0 : -1; }
    bool SpeakerIsInitialized() const override { return Initialized(); }
    int32_t InitMicrophone() override { return Initialized() ? 0 : -1; }
    bool MicrophoneIsInitialized() const override { return Initialized(); }

    int32_t SpeakerVolumeIsAvailable(bool* available) override;
    int32_t SetSpeakerVolume(uint32_t volume) override;
    int32_t SpeakerVolume(uint32_t* volume) const override;
    int32_t MaxSpeakerVolume(uint32_t* maximum) const override;
    int32_t MinSpeakerVolume(uint32_t* minimum) const override;
    int32_t MicrophoneVolumeIsAvailable(bool* available) override;
    int32_t SetMicrophoneVolume(uint32_t volume) override;
    int32_t MicrophoneVolume(uint32_t* volume) const override;
    int32_t MaxMicrophoneVolume(uint32_t* maximum) const override;
    int32_t MinMicrophoneVolume(uint32_t* minimum) const override;

    int32_t StereoPlayoutIsAvailable(bool* available) const override;
    int32_t SetStereoPlayout(bool enable) override;
    int32_t StereoPlayout(bool* enabled) const override;
    int32_t StereoRecordingIsAvailable(bool* available) const override;
    int32_t SetStereoRecording(bool enable) override;
    int32_t StereoRecording(bool* enabled) const override;
    int32_t PlayoutDelay(uint16_t* delayMs) const override;

private:
    struct S_TDevice
    {
        QString m_name;         // the description
        QString m_guid;         // the PulseAudio name
        quint32 m_rate = 48000;
        quint8 m_channels = 1;
    };
    struct S_TDevices
    {
        QVector<S_TDevice> m_sources, m_sinks;
        QString m_defaultSource, m_defaultSink;
    };

    // Reads the server's sources, sinks and defaults on the listing connection, connecting it
    // when it is not (or no longer) ready; false when no server answered.
    bool Query(S_TDevices& out);
    bool ConnectListing() TREQUIRES(m_queryLock);
    void DisconnectListing();
    bool Refresh();
    // The chosen device of one direction as it is now (the default when none is chosen).
    S_TDevice Chosen(bool recording) const;
    int32_t DeviceName(bool recording, uint16_t index, char* name, char* guid);
    void RecordLoop(S_TDevice device);
    void PlayLoop(S_TDevice device);

    C_TMutex m_queryLock;
    struct pa_mainloop* m_listLoop TGUARDED_BY(m_queryLock) = nullptr;
    struct pa_context* m_listContext TGUARDED_BY(m_queryLock) = nullptr;

    mutable C_TMutex m_listLock;
    S_TDevices m_devices TGUARDED_BY(m_listLock);
    int m_recordingIndex TGUARDED_BY(m_listLock) = -1;  // -1 the default device
    int m_playingIndex TGUARDED_BY(m_listLock) = -1;
    bool m_stereoPlayout TGUARDED_BY(m_listLock) = false;
    bool m_stereoRecording TGUARDED_BY(m_listLock) = false;

    std::atomic<webrtc::AudioTransport*> m_callback{nullptr};
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_playoutInitialized{false};
    std::atomic<bool> m_recordingInitialized{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_recording{false};
    std::atomic<quint32> m_speakerVolume{65535};
    std::atomic<quint32> m_microphoneVolume{65535};
    std::atomic<quint32> m_recordLatencyMs{0};
    std::atomic<quint32> m_playLatencyMs{0};
    std::thread m_recordThread;  // engine's thread starts and joins it
    std::thread m_playThread;    // engine's thread starts and joins it
};
