#pragma once
// Shows the developer tools' stand-in, which has no window of its own, so that what the
// scripts do while the tools are shown can be tested.
#include "c_tdevtools.h"

class C_TDevToolsProbe
{
public:
    static void SetShown(C_TDevTools& tools, bool shown) { tools.m_shown = shown; }
};
