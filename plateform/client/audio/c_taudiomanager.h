#pragma once

// The audio manager. Only what the log's engine watchdog needs exists yet.
class C_TAudioManager
{
public:
    C_TAudioManager() = default;
    virtual ~C_TAudioManager() = default;

    // True while the audio engine is started.
    bool IsRunning() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }

    virtual void RestartAudio(bool startOnly);
    int GetRestartCount() const { return m_restarts; }

private:
    bool m_running = false;
    int m_restarts = 0;
};
