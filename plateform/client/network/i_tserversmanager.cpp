#include "i_tserversmanager.h"

#include "c_tprocotolservermanager.h"

namespace {
C_TProcotolServerManager* g_serversManager = nullptr;
}

void I_TServersManager::Create()
{
    if (!g_serversManager) g_serversManager = new C_TProcotolServerManager();
}

C_TProcotolServerManager* I_TServersManager::Get()
{
    return g_serversManager;
}

void I_TServersManager::Delete()
{
    C_TProcotolServerManager* manager = g_serversManager;
    g_serversManager = nullptr;
    delete manager;
}
