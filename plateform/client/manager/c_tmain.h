#pragma once
#include "c_tconffile.h"

#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>

class C_TAudioManager;

// The application controller. Only the option store and the pending back-end log map
// exist yet; the rest of the controller replaces this without changing these calls.
class C_TMain
{
public:
    static C_TMain* Create();
    static C_TMain* Get();

    // "#" + n + "#": the key of numbered option n.
    static QString MakeConfKey(int n);
    // Option n read as an unsigned number; 0 when absent or not a number.
    quint32 GetConfOption(int n);
    void SetConfOption(int n, int value, bool save);
    // "" when absent; the key is not added.
    QString GetConfString(const QString& key);
    void SetConfString(const QString& key, const QString& value, bool save);
    C_TConfFile& GetClientConf() { return m_clientConf; }

    bool IsInPackageDev(const QString& name);

    // For any thread: stored only when the map's lock is free at once, else dropped.
    void SetPendingLog(const QString& key, const QString& value);
    QMap<QString, QString> GetPendingLogs();
    // Sends the pending entries to the back end's event log in ascending key order. The map
    // is taken out under its lock and sent after releasing it: sending turns the event loop
    // and logs, and a writer reached from there must not find the lock held.
    void FlushPendingLogs();

    C_TAudioManager* GetAudioManager() const { return m_audioManager; }
    void SetAudioManager(C_TAudioManager* manager) { m_audioManager = manager; }

private:
    C_TMain() = default;

    C_TConfFile m_clientConf;
    QMutex m_infoMapMutex;                 // guards m_pendingLogs
    QMap<QString, QString> m_pendingLogs;
    std::atomic<bool> m_hasPendingLogs{false};  // lets an empty flush skip the lock
    C_TAudioManager* m_audioManager = nullptr;
};
