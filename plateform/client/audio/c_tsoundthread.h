#pragma once
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// Serialises the sound threads: one file plays at a time.
QMutex& SoundMutex();
// True while a sound file plays; read without the lock by the audio manager.
extern std::atomic<bool> SoundPlaying;

// Plays one notification sound file and ends; deletes itself once finished.
class C_TSoundThread : public QThread
{
    Q_OBJECT
public:
    explicit C_TSoundThread(const QString& path);

protected:
    void run() override;

private:
    const QString m_path;
};
