#pragma once
#include "i_tprompt.h"

// Process-wide access to the prompt seam: Qt's message boxes unless a test installs another.
class C_TPrompt
{
public:
    static I_TPrompt* Get();
    // Installs a prompt (not owned); null restores the system one.
    static void Set(I_TPrompt* prompt);
};
