#pragma once
#include "i_tfilestore.h"

// Process-wide access to the file-store seam: the file system and Qt's resource system
// unless a test installs a store of its own.
class C_TFileStore
{
public:
    static I_TFileStore* Get();
    // Installs a store (not owned); null restores the system one.
    static void Set(I_TFileStore* store);
};
