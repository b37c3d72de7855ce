#pragma once
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// Serialises the sound threads: one file plays at a time.
QMutex& SoundMutex();
// True while a sound file plays or is about to (the audio manager sets it when it starts a
// thread); the thread clears it when its play ends.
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
