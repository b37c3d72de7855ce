#pragma once
#include "i_tpackagemanager.h"

#include <QString>

class C_TPackage;

// The script packages: the current one and its loading. The body is a stand-in until the
// script host is built: Load makes a package of that name current and running, Unload and
// StopPackage drop it; calls are recorded in the call trace.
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
    // A load in progress; set by tests.
    bool IsLoading() const { return m_loading; }
    // Counted, not traced: it runs in every step while a package runs.
    void FrameUpdate(bool sendStep, bool scriptsPaused);
    int GetFrameUpdateCount() const { return m_frameUpdates; }
    bool GetLastScriptsPaused() const { return m_lastScriptsPaused; }

    // Records "C_TPackageManager::Load(<name>)" and drops the current package; with the set
    // answer true (the default) the named package becomes current and running.
    bool Load(const QString& name);
    bool Unload();
    bool StopPackage();

    // Set by tests.
    bool m_loading = false;
    bool m_loadAnswer = true;

private:
    // Deletes the current package; nothing runs afterwards.
    void DropPackage();

    C_TPackage* m_current = nullptr;  // owned
    bool m_running = false;
    int m_frameUpdates = 0;
    bool m_lastScriptsPaused = false;
};
