#pragma once
#include <QByteArray>

class C_TResourceManager;
#include <QMutex>
#include <QWaitCondition>

// The autosave worker of a table. The body is a stand-in until saving is built: it starts no
// thread and records its calls in the call trace. It owns the copy of the resource manager
// handed over with the item data and deletes it.
class C_TAutoSave
{
public:
    Q_DISABLE_COPY(C_TAutoSave)
    C_TAutoSave() = default;
    ~C_TAutoSave();

    void Start();
    void StopAndWait();

    // m_mutex guards the data handed over (m_hasData, m_itemData, m_resources).
    QMutex m_mutex;
    QWaitCondition m_wait;
    bool m_running = false;
    bool m_hasData = false;
    int m_intervalS = 180;
    qint64 m_lastSaveMs = 0;
    QByteArray m_itemData;
    C_TResourceManager* m_resources = nullptr;  // owned: the copy to save
};
