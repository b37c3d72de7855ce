/*
 * Ties the interface's static access to one C_TProcotolServerManager held by C_TSingleton, so
 * callers need only the interface's header.
 */
#include "i_tserversmanager.h"

#include "c_tprocotolservermanager.h"
#include "c_tsingleton.h"

void I_TServersManager::Create()
{
    C_TSingleton<C_TProcotolServerManager>::Create();
}

I_TServersManager* I_TServersManager::Get()
{
    return C_TSingleton<C_TProcotolServerManager>::Get();
}

void I_TServersManager::Delete()
{
    C_TSingleton<C_TProcotolServerManager>::Destroy();
}
