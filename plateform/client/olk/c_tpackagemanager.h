#pragma once
#include "i_tpackagemanager.h"

#include <QString>
#include <atomic>

// Owns the one running script package: makes and loads it by name, drives it once per
// update step, stops and deletes it. GUI thread only, but for IsPackageRunning, which the
// script event queue reads from any thread.
class C_TPackageManager : public I_TPackageManager
{
public:
    C_TPackageManager() = default;
    // Deletes the current package without stopping or unloading it.
    ~C_TPackageManager() override;
    C_TPackageManager(const C_TPackageManager&) = delete;
    C_TPackageManager& operator=(const C_TPackageManager&) = delete;

    bool Init() override { return true; }
    QString GetName() const override { return m_name; }
    void SetName(const QString& name) override { m_name = name; }
    I_TPackage* GetPackage(const QString& name) override;
    int GetPackageIdx() override;
    C_TPackage* GetCurrentPackage() override { return m_current; }
    // Traces "C_TPackageManager::Load(<name>)". A name with "/" or "\" or that is "." or
    // ".." is refused before anything changes: it would lead the extraction's removals out
    // of its folder.
    bool Load(const QString& name) override;
    bool Unload() override;
    bool Reload() override;
    // Traces "C_TPackageManager::StopPackage".
    bool StopPackage() override;
    bool FrameUpdate(bool sendStep, bool scriptsPaused) override;
    bool HasUpgradeFailed() const override { return m_upgradeFailed; }
    bool IsPackageRunning() const override { return m_running.load(); }

    // Whether a name may be joined into the package folders.
    static bool IsValidPackageName(const QString& name);

private:
    // Deletes the package and counts its deletion.
    static void DeletePackage(C_TPackage* package);

    std::atomic<bool> m_running{false};  // written on the GUI thread, read from any
    C_TPackage* m_current = nullptr;     // owned
    QString m_name;
    bool m_upgradeFailed = false;
};
