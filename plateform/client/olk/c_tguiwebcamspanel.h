#pragma once
#include "c_tguiwidget.h"

// The script class "WebcamsPanel": a wrapper without a panel, so its common methods do
// nothing; "Dedock" asks the main window to move the room parts into their detached window,
// or back. The script state holds it (the root "GUI" hands it out); scripts neither make nor
// copy one.
class C_TGUIWebcamsPanel final : public C_TGUIWidget
{
public:
    C_TGUIWebcamsPanel();

    // Main-window message 88; nothing without a window.
    void Dedock();

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUIWebcamsPanel, "class C_TGUIWebcamsPanel")
