#pragma once
#include <QByteArray>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class C_TResourceManager;

// The autosave worker thread of a table. The body is a stand-in until saving is built: once
// started, its thread only waits on the condition until StopAndWait asks it to end, and
// saves nothing; Start, StopAndWait and the destructor record their calls in the call trace.
// It owns the copy of the resource manager handed over with the item data and deletes it.
class C_TAutoSave : public QThread
{
public:
    Q_DISABLE_COPY(C_TAutoSave)
    // Not started; its start time is now (the wall clock).
    C_TAutoSave();
    // A thread still running is stopped and waited for first.
    ~C_TAutoSave() override;

    void Start();
    // Asks the thread to end and waits in 250 ms steps until it has.
    void StopAndWait();

    // m_mutex guards the data handed over (m_hasData, m_itemData, m_resources) and
    // m_stopRequested; m_wait wakes the thread.
    QMutex m_mutex;
    QWaitCondition m_wait;
    bool m_running = false;
    bool m_hasData = false;
    int m_intervalS = 180;
    qint64 m_startMs = 0;     // ms since the epoch
    qint64 m_lastSaveMs = 0;  // ms since the epoch
    QByteArray m_itemData;
    C_TResourceManager* m_resources = nullptr;  // owned: the copy to save

protected:
    void run() override;

private:
    void StopThread();

    bool m_stopRequested = false;
};
