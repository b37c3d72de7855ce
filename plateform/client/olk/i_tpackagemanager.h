#pragma once
#include <QString>

class C_TPackage;
class I_TPackage;

// The one running script package as the rest of the client reaches it, with the creation
// and process-wide access of the one package manager. Virtual slots in their order.
class I_TPackageManager
{
public:
    // Deletes the current package (without stopping or unloading it).
    virtual ~I_TPackageManager() = default;

    // Makes the package manager when none exists.
    static void Create();
    // Null before Create and after Delete.
    static I_TPackageManager* Get();
    static void Delete();

    virtual bool Init() = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    // Obsolete: an error line and none.
    virtual I_TPackage* GetPackage(const QString& name) = 0;
    // Obsolete: an error line and 0.
    virtual int GetPackageIdx() = 0;
    // Null while no package runs; owned by the manager.
    virtual C_TPackage* GetCurrentPackage() = 0;
    // Replaces the current package by a new one of that name and starts its scripts: false
    // when it could not be made or its scripts did not start (it then still runs).
    virtual bool Load(const QString& name) = 0;
    // Obsolete: an error line and false.
    virtual bool Unload() = 0;
    virtual bool Reload() = 0;
    // Stops, unloads and deletes the current package; true.
    virtual bool StopPackage() = 0;
    // The package's part of the controller's step; true.
    virtual bool FrameUpdate(bool sendStep, bool scriptsPaused) = 0;
    virtual bool HasUpgradeFailed() const = 0;
    // Any thread.
    virtual bool IsPackageRunning() const = 0;
};
