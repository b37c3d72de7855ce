#pragma once
#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

// The autosave worker of a table. The body is a stand-in until saving is built: it starts no
// thread and records its calls in the call trace.
class C_TAutoSave
{
public:
    Q_DISABLE_COPY(C_TAutoSave)
    C_TAutoSave() = default;
    ~C_TAutoSave();

    void Start();
    void StopAndWait();

    // m_mutex guards the data handed over (m_hasData, m_itemData, m_resourceData).
    QMutex m_mutex;
    QWaitCondition m_wait;
    bool m_running = false;
    bool m_hasData = false;
    int m_intervalS = 180;
    qint64 m_lastSaveMs = 0;
    QByteArray m_itemData;
    QByteArray m_resourceData;
};
