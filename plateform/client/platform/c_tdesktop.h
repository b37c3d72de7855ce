#pragma once
#include "i_tdesktop.h"

// Process-wide access to the desktop seam: QDesktopServices and QProcess unless a test
// installs a recorder.
class C_TDesktop
{
public:
    static I_TDesktop* Get();
    // Installs a desktop (not owned); null restores the system one.
    static void Set(I_TDesktop* desktop);
};
