#pragma once
#include <QString>

class C_TPackage;

// The script packages as their callers see them, with the creation and process-wide access
// of the one package manager.
class I_TPackageManager
{
public:
    virtual ~I_TPackageManager() = default;

    // Makes the package manager when none exists.
    static void Create();
    // Null before Create and after Delete.
    static I_TPackageManager* Get();
    static void Delete();

    // Null while no package is loaded; owned by the manager.
    virtual C_TPackage* GetCurrentPackage() = 0;
    virtual bool IsPackageRunning() const = 0;
    // A load in progress.
    virtual bool IsLoading() const = 0;
    // The package's part of the controller's step.
    virtual void FrameUpdate(bool sendStep, bool scriptsPaused) = 0;
    // Makes the named package current; false when it cannot be loaded.
    virtual bool Load(const QString& name) = 0;
    virtual bool Unload() = 0;
    virtual bool StopPackage() = 0;
};
