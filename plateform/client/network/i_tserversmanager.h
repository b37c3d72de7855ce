#pragma once
#include "i_tclient.h"
#include "i_tsessionmanager.h"

class C_TProcotolServerManager;

// The room servers of the current session as one sender and one client identity, with the
// process-wide access to the one manager.
class I_TServersManager : public I_TSessionManager, public I_TClient
{
public:
    ~I_TServersManager() override = default;

    // Makes the room-server manager when none exists.
    static void Create();
    // Null before Create and after Delete.
    static C_TProcotolServerManager* Get();
    static void Delete();
};
