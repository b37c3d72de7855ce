/*
 * Plays a sound file on its own thread: run holds SoundMutex and keeps SoundPlaying raised during
 * the play.
 */
#include "c_tsoundthread.h"

#include "c_tsoundfileplayer.h"
#include "tlog.h"

std::atomic<bool> SoundPlaying{false};

QMutex& SoundMutex()
{
    static QMutex mutex;
    return mutex;
}

C_TSoundThread::C_TSoundThread(const QString& path) : m_path(path)
{
    // The object must therefore be created with new.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void C_TSoundThread::run()
{
    {
        QMutexLocker lock(&SoundMutex());
        SoundPlaying = true;
        C_TSoundFilePlayer::Play(m_path);
        SoundPlaying = false;
    }
    TLOG1(QStringLiteral("C_TSoundThread run() ended"));
}
