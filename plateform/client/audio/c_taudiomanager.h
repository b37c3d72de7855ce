#pragma once
#include <QObject>
#include <QStringList>

#include <memory>

class C_TSequencerAudioAdd;
class QThread;

// The audio manager and its engine. The body is a stand-in until the audio engine is built:
// in the program no engine exists, the device lists are empty, and its calls are traced.
// Without an engine there is no engine thread either. The signals are real; with an engine
// they would be queued to its thread.
class C_TAudioManager : public QObject
{
    Q_OBJECT
public:
    C_TAudioManager();
    ~C_TAudioManager() override;

    void Init();
    QStringList GetRecordingDevices() const { return {}; }
    QStringList GetPlayingDevices() const { return {}; }

    // Not traced: the settings and the bandwidth checks ask it on their way.
    bool HasEngine() const;
    // Null without an engine.
    QThread* GetEngineThread() const;
    // Deletes the engine and its thread; no engine afterwards.
    void DeleteEngineThread();

    // With an engine, emit S_MuteMicro(!on) / S_MuteSpeaker(!on); otherwise only recorded.
    void EnableMicro(bool on);
    void EnableSpeaker(bool on);

    // True while the audio engine is started.
    bool IsRunning() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }

    // With an engine: the chosen devices, then S_StartAudio when only starting and no
    // session audio runs, or S_StopAudio and S_StartAudio when restarting a running engine.
    virtual void RestartAudio(bool startOnly);
    int GetRestartCount() const { return m_restarts; }

    // The mixer of the remote users' audio; lives as long as the manager.
    C_TSequencerAudioAdd* GetMixer() const { return m_mixer.get(); }
    // The engine's target, given in bytes per second: S_SetTargetBitrate carries bits.
    void SetTargetBitrate(int bytesPerSecond) { emit S_SetTargetBitrate(bytesPerSecond * 8); }
    // The local user's rights to speak and to hear.
    void SetAllowMic(bool allow) { emit S_SetAllowMic(allow); }
    void SetAllowSpeaker(bool allow) { emit S_SetAllowSpeaker(allow); }

    int m_recordingDevice = 0;
    int m_playingDevice = 0;
    bool m_sessionAudio = false;  // audio started for a session

signals:
    void S_MuteMicro(bool mute);
    void S_MuteSpeaker(bool mute);
    void S_SetMicroVolume(int volume);
    void S_SetSpeakerVolume(int volume);
    void S_SetAGC(bool on);
    void S_SetVAD(bool on);
    void S_SetRecordingDevice(int device);
    void S_SetPlayingDevice(int device);
    void S_StartAudio();
    void S_StopAudio();
    void S_ShutDown();
    void S_SetTargetBitrate(int bitsPerSecond);
    void S_SetAllowMic(bool allow);
    void S_SetAllowSpeaker(bool allow);

private:
    bool m_running = false;
    int m_restarts = 0;
    bool m_engineDeleted = false;
    std::unique_ptr<C_TSequencerAudioAdd> m_mixer;
    mutable QThread* m_engineThread = nullptr;  // owned; made on the first ask with an engine
};
