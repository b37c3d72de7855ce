#pragma once
#include "audiosettings.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class C_TAudioRoomLink;
class C_TSequencerAudioAdd;
class C_TWRTCAudioImpl;
class I_TAudioRoomLink;

// The audio front object: owns the engine, which runs on its own thread and is driven only
// through the queued signals below, and the mixer of the remote users' audio; knows whether
// the local user speaks; plays the notification sounds on sound threads.
//
// Threads: the manager's fields belong to the GUI thread, except the last voice time and the
// session-audio flag (atomics), which the engine's capture thread and WebRTC's log threads
// reach. The device lists, IsMicroEnabled and IsSpeakerEnabled read the engine directly.
class C_TAudioManager : public QObject
{
    Q_OBJECT
public:
    C_TAudioManager();
    ~C_TAudioManager() override;

    // Creates the engine and its thread, connects the signals, installs the WebRTC log sink;
    // returns once the engine's Init has run. False when already done or when a connection
    // failed. roomLink: the engine's view of the room (not owned); null gives the program's,
    // over the room-server manager and the room.
    bool Init(I_TAudioRoomLink* roomLink = nullptr);
    // The update step's copy of the room's state for the engine's threads (GUI thread).
    void RefreshRoomLink();
    // Ends the engine's thread and deletes it; true.
    bool ShutDown();

    // An engine exists (between Init and ShutDown).
    bool HasEngine() const { return m_engine != nullptr; }
    // The session's audio is started.
    bool IsRunning() const { return m_sessionAudio.load(); }
    C_TWRTCAudioImpl* GetEngine() const { return m_engine.get(); }

    void StartAudio();
    void StopAudio();
    void StartAudioTest();
    void StopAudioTest();
    // The chosen devices again; then a test start, or a restart of the session's audio.
    void RestartAudio(bool forTest);
    void EnableMicro(bool enable);
    void EnableSpeaker(bool enable);
    bool IsMicroEnabled() const;
    bool IsSpeakerEnabled() const;
    void SetMicroVolume(int percent);
    void SetSpeakerVolume(int percent);
    void SetRecordingDevice(int index);
    void SetPlayingDevice(int index);
    void SetAGC(bool on);
    void SetVAD(bool on);
    // Bytes per second; the engine takes bits.
    void SetTargetBitrate(int bytesPerSecond);
    void SetAllowMic(bool allow);
    void SetAllowSpeaker(bool allow);
    QStringList GetRecordingDevices() const;
    QStringList GetPlayingDevices() const;
    void StartSoundTestRecording();
    void PlayRecordedSound();

    // A sound file for PlaySound; ":/" resources are copied to the cache first.
    int LoadSound(const QString& path);
    // One sound at a time: a request while one plays is dropped.
    void PlaySound(int id);
    QString GetSoundPath(int id) const { return m_sounds.value(id); }

    // Spoke within the last second (by the wall clock).
    bool IsSpeaking() const;
    void MarkSpeaking();
    void ClearSpeaking();
    std::atomic<qint64>* GetLastVoiceTime() { return &m_lastVoiceTime; }

    // The engine's messages that the room-server manager took (the program's room link).
    quint64 GetSentCount() const;
    void ResetMixer();
    // The mixer of the remote users' audio; lives as long as the manager.
    C_TSequencerAudioAdd* GetMixer() const { return m_mixer.get(); }
    const AudioSettings& GetSettings() const { return m_settings; }

    int m_recordingDevice = 0;
    int m_playingDevice = 0;
    std::atomic<bool> m_sessionAudio{false};  // audio started for a session

signals:
    void S_ShutDown();
    void S_StartAudio();
    void S_StopAudio();
    void S_MuteSpeaker(bool mute);
    void S_MuteMicro(bool mute);
    void S_SetAGC(bool on);
    void S_SetVAD(bool on);
    void S_SetSpeakerVolume(quint32 percent);
    void S_SetMicroVolume(quint32 percent);
    void S_SetRecordingDevice(int index);
    void S_SetPlayingDevice(int index);
    void S_StartLocalRawRecord(int ms);
    void S_SetTargetBitrate(int bitsPerSecond);
    void S_SetAllowMic(bool allow);
    void S_SetAllowSpeaker(bool allow);
    void S_SetVADLevel(int level);  // connected to nothing: the engine keeps level 3

private:
    std::unique_ptr<C_TAudioRoomLink> m_roomLink;  // the program's; outlives the engine
    std::unique_ptr<C_TWRTCAudioImpl> m_engine;    // null before Init and after ShutDown
    std::unique_ptr<C_TSequencerAudioAdd> m_mixer;
    QMap<int, QString> m_sounds;
    int m_lastSoundId = 0;
    std::atomic<qint64> m_lastVoiceTime{0};  // ms since the epoch; 0 never
    AudioSettings m_settings;
};
