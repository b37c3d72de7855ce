#pragma once
#include "c_tconffile.h"

#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>

class C_TAudioManager;
class I_TAdminGUI;
class QPixmap;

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

    // Core-to-GUI messages; lost while no window is attached.
    void AttachGUI(I_TAdminGUI* gui) { m_gui = gui; }
    I_TAdminGUI* GetGUI() const { return m_gui; }
    void SendToGUI(qint32 code, qint64 value, const QString& text);
    void SendToGUIAsynch(qint32 code, const QString& text);
    void SaveScreenshotToGUI(qint32 action, const QPixmap& pixmap);
    // Join progress: one message 44 per percent from the last value up to percent - 1.
    void SetProgress(int percent);
    int GetProgress() const { return m_progress; }
    void SetMaintenanceMode(bool on);
    bool IsInMaintenance() const { return m_maintenance; }
    qint32 GetMaintenanceCountdown() const { return m_maintenanceCountdown; }
    qint32 GetUpgradeCheckCountdown() const { return m_upgradeCheckCountdown; }

    // Values handed over from the command line or a second start.
    void SetLinkToJoin(const QString& link, const QString& password);
    void SetPrivatePackage(const QString& name);
    // A project descriptor (".nlso") to open: kept pending and written to "toLoad.lock".
    void SetArgsSaveToLoad(const QString& path);
    void LogUI(const QString& text);
    // The back-end client keeps the token; without it (shut down) the token is dropped.
    void SetAuthToken(const QString& token);
    // The next update step stops the controller.
    void RequestStop() { m_stopRequested = true; }
    bool IsStopRequested() const { return m_stopRequested; }
    QString GetPendingLink() const { return m_pendingLink; }
    QString GetJoinPassword() const { return m_joinPassword; }
    QString GetPendingJoinCode() const { return m_pendingJoinCode; }
    void SetPendingJoinCode(const QString& code) { m_pendingJoinCode = code; }
    QString GetMeetingRequestPackage() const { return m_meetingRequestPackage; }
    QString GetPendingProjectPath() const { return m_pendingProjectPath; }
    bool IsInTable() const { return m_inTable; }
    void SetInTable(bool inTable) { m_inTable = inTable; }

    C_TAudioManager* GetAudioManager() const { return m_audioManager; }
    void SetAudioManager(C_TAudioManager* manager) { m_audioManager = manager; }

private:
    C_TMain() = default;

    C_TConfFile m_clientConf;
    QMutex m_infoMapMutex;                 // guards m_pendingLogs
    QMap<QString, QString> m_pendingLogs;
    std::atomic<bool> m_hasPendingLogs{false};  // lets an empty flush skip the lock
    C_TAudioManager* m_audioManager = nullptr;
    I_TAdminGUI* m_gui = nullptr;  // not owned; null until the window exists and after it is shut
    int m_progress = 0;
    bool m_maintenance = false;
    qint32 m_maintenanceCountdown = 0;   // ms, counted down by the update step
    qint32 m_upgradeCheckCountdown = 0;  // ms, counted down by the update step
    QString m_pendingLink;
    QString m_joinPassword;
    QString m_pendingJoinCode;
    QString m_meetingRequestPackage;
    QString m_meetingRequestText;
    QString m_pendingProjectPath;
    bool m_inTable = false;
    bool m_stopRequested = false;
    qint64 m_lastLinkInTableMs = 0;  // epoch ms of the previous SetLinkToJoin during a table
};
