#include "i_tpackagemanager.h"

#include "c_tpackagemanager.h"

namespace {
C_TPackageManager* g_packageManager = nullptr;
}

void I_TPackageManager::Create()
{
    if (!g_packageManager) g_packageManager = new C_TPackageManager();
}

C_TPackageManager* I_TPackageManager::Get()
{
    return g_packageManager;
}

void I_TPackageManager::Delete()
{
    C_TPackageManager* manager = g_packageManager;
    g_packageManager = nullptr;
    delete manager;
}
