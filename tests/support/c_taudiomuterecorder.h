/*
 * Collects the values of the audio manager's two mute signals in order of emission, one list for
 * each signal, from construction to destruction.
 */
#pragma once
#include "c_taudiomanager.h"

#include <QList>
#include <QObject>

// The mute signals the audio manager emits while this object lives, each with its value.
class C_TAudioMuteRecorder
{
public:
    explicit C_TAudioMuteRecorder(C_TAudioManager* audio)
    {
        m_micro = QObject::connect(audio, &C_TAudioManager::S_MuteMicro, [this](bool mute) { m_microMuted << mute; });
        m_speaker = QObject::connect(audio, &C_TAudioManager::S_MuteSpeaker, [this](bool mute) { m_speakerMuted << mute; });
    }
    ~C_TAudioMuteRecorder()
    {
        // The connected lambdas hold this object's address, so a later signal would write into a
        // destroyed list if they stayed connected.
        QObject::disconnect(m_micro);
        QObject::disconnect(m_speaker);
    }
    C_TAudioMuteRecorder(const C_TAudioMuteRecorder&) = delete;
    C_TAudioMuteRecorder& operator=(const C_TAudioMuteRecorder&) = delete;

    QList<bool> m_microMuted;
    QList<bool> m_speakerMuted;

private:
    QMetaObject::Connection m_micro;
    QMetaObject::Connection m_speaker;
};
