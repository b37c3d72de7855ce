#pragma once

class C_TProcotolServerManager;

// Creation and process-wide access of the room-server manager.
class I_TServersManager
{
public:
    virtual ~I_TServersManager() = default;

    // Makes the room-server manager when none exists.
    static void Create();
    // Null before Create and after Delete.
    static C_TProcotolServerManager* Get();
    static void Delete();
};
