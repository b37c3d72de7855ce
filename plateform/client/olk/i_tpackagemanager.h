#pragma once

class C_TPackageManager;

// Creation and process-wide access of the package manager.
class I_TPackageManager
{
public:
    virtual ~I_TPackageManager() = default;

    // Makes the package manager when none exists.
    static void Create();
    // Null before Create and after Delete.
    static C_TPackageManager* Get();
    static void Delete();
};
