/*
 * Plays the channel client of a connection: it takes no messages, refuses to send and reports
 * itself as media, while counting updates and detachments. The connection may call it from its own
 * thread, so what a test reads is atomic.
 */
#pragma once
// A channel client for connection tests: counts what the connection calls on it.
#include "i_tsequencerclient.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

class RecordingSequencer : public I_TSequencerClient
{
public:
    void ReceiveMessage(S_TMessage*) override {}
    bool TSendMessage(S_TMessage*) override { return false; }
    bool IsMedia() override { return true; }
    quint32 GetFrame(qint64& ms) override
    {
        ms = 0;
        return 0;
    }
    quint64 GetFrameTime(bool) override { return 0; }
    bool UpdateFrame(bool sendStep) override
    {
        // Holds the step of the latest update only.
        m_sendStep = sendStep;
        // Stays set once an update has run on the GUI thread; this needs an existing application
        // object.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) m_updatedOnGuiThread = true;
        // Counted last, so a test that waits for the count also finds the two flags of that update
        // written.
        ++m_updates;
        return true;
    }
    void ClearCreator() override {}
    void Detach() override { ++m_detached; }
    void AskInitTable() override {}
    void StartFrameClock() override {}
    void ServerConnect(S_TServerConnect*) override {}
    void SessionCreate(S_TSessionCreate*) override {}
    void SessionConnect(S_TSessionConnect*) override {}
    void SessionDisconnect(S_TSessionDisconnect*) override {}
    void CheckQuit() override {}
    QString GetClassName() override { return QStringLiteral("RecordingSequencer"); }

    std::atomic<int> m_updates{0};
    std::atomic<int> m_detached{0};
    std::atomic<bool> m_sendStep{false};
    std::atomic<bool> m_updatedOnGuiThread{false};
};
