#include "c_taudiomanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tsequenceraudioadd.h"

#include <QThread>

C_TAudioManager::C_TAudioManager() : m_mixer(std::make_unique<C_TSequencerAudioAdd>()) {}

C_TAudioManager::~C_TAudioManager()
{
    TSTANDIN(QStringLiteral("C_TAudioManager::~C_TAudioManager"));
    delete m_engineThread;
}

void C_TAudioManager::Init()
{
    TSTANDIN(QStringLiteral("C_TAudioManager::Init"));
}

bool C_TAudioManager::HasEngine() const
{
    return !m_engineDeleted && C_TArmedAnswers::Answer<bool>("C_TAudioManager::HasEngine", false);
}

QThread* C_TAudioManager::GetEngineThread() const
{
    if (!HasEngine()) return nullptr;
    if (!m_engineThread) m_engineThread = new QThread();
    return m_engineThread;
}

void C_TAudioManager::DeleteEngineThread()
{
    TSTANDIN(QStringLiteral("C_TAudioManager::DeleteEngineThread"));
    m_engineDeleted = true;
    delete m_engineThread;
    m_engineThread = nullptr;
}

void C_TAudioManager::EnableMicro(bool on)
{
    TSTANDIN(QStringLiteral("C_TAudioManager::EnableMicro(%1)").arg(C_TCallTrace::Bool(on)));
    if (HasEngine()) emit S_MuteMicro(!on);
}

void C_TAudioManager::EnableSpeaker(bool on)
{
    TSTANDIN(QStringLiteral("C_TAudioManager::EnableSpeaker(%1)").arg(C_TCallTrace::Bool(on)));
    if (HasEngine()) emit S_MuteSpeaker(!on);
}

void C_TAudioManager::RestartAudio(bool startOnly)
{
    TSTANDIN(QStringLiteral("C_TAudioManager::RestartAudio(%1)").arg(C_TCallTrace::Bool(startOnly)));
    ++m_restarts;
    if (!HasEngine()) return;
    emit S_SetRecordingDevice(m_recordingDevice);
    emit S_SetPlayingDevice(m_playingDevice);
    if (startOnly) {
        if (!m_sessionAudio) emit S_StartAudio();
    } else if (m_running) {
        emit S_StopAudio();
        emit S_StartAudio();
    }
}
