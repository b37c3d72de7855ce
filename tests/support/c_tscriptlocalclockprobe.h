#pragma once
#include "c_tscriptlocalclock.h"

// The scripts' local clock as a new process has it: its next reading starts it at 0.
class C_TScriptLocalClockProbe
{
public:
    static void Forget()
    {
        C_TScriptLocalClock::s_started = false;
        C_TScriptLocalClock::s_originMs = 0;
    }
};
