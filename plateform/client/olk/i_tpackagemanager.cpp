/*
 * Creates, hands out and destroys the process's one C_TPackageManager through C_TSingleton,
 * showing callers only the interface.
 */
#include "i_tpackagemanager.h"

#include "c_tpackagemanager.h"
#include "c_tsingleton.h"

void I_TPackageManager::Create()
{
    C_TSingleton<C_TPackageManager>::Create();
}

I_TPackageManager* I_TPackageManager::Get()
{
    return C_TSingleton<C_TPackageManager>::Get();
}

void I_TPackageManager::Delete()
{
    C_TSingleton<C_TPackageManager>::Destroy();
}
