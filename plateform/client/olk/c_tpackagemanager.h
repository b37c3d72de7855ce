#pragma once
#include "i_tpackagemanager.h"

#include <QString>

class C_TPackage;

// The script packages: the current one and its loading. The body is a stand-in until the
// script host is built: in the program Load loads nothing and answers false (so the home
// package never runs), no load is ever in progress; Unload and StopPackage drop the current
// package; calls are traced. A load that succeeds makes the named package current and
// running.
class C_TPackageManager : public I_TPackageManager
{
public:
    C_TPackageManager() = default;
    ~C_TPackageManager() override;
    C_TPackageManager(const C_TPackageManager&) = delete;
    C_TPackageManager& operator=(const C_TPackageManager&) = delete;

    // Null while no package is loaded. Owned by the manager.
    C_TPackage* GetCurrentPackage() { return m_current; }
    bool IsPackageRunning() const { return m_running; }
    // A load in progress. Not traced: every package load asks it first.
    bool IsLoading() const;
    // Counted, not traced: it runs in every step while a package runs.
    void FrameUpdate(bool sendStep, bool scriptsPaused);
    int GetFrameUpdateCount() const { return m_frameUpdates; }
    bool GetLastScriptsPaused() const { return m_lastScriptsPaused; }

    // Records "C_TPackageManager::Load(<name>)" and drops the current package; answers false
    // with an error line (nothing loaded) unless armed true, then the named package becomes
    // current and running.
    bool Load(const QString& name);
    bool Unload();
    bool StopPackage();

private:
    // Deletes the current package; nothing runs afterwards.
    void DropPackage();

    C_TPackage* m_current = nullptr;  // owned
    bool m_running = false;
    int m_frameUpdates = 0;
    bool m_lastScriptsPaused = false;
};
