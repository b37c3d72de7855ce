#pragma once
#include "c_tmain.h"

// What tests set of the controller's session state that nothing in the program sets yet.
class C_TMainSessionProbe
{
public:
    static void SetVisioDevice(C_TMain& main, bool on) { main.m_lifecycle.m_visioDevice = on; }
};
