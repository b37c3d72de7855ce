#pragma once
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"

// The concrete managers behind the process-wide interfaces, for tests that read or arm what
// only the concrete class has (its fields, counters and answers). Null while none exists.
inline C_TProcotolServerManager* ConcreteServersManager()
{
    return static_cast<C_TProcotolServerManager*>(I_TServersManager::Get());
}

inline C_TPackageManager* ConcretePackageManager()
{
    return static_cast<C_TPackageManager*>(I_TPackageManager::Get());
}
