#pragma once
#include "c_tguiwidget.h"

class C_TSettingsPanel;

// The script class "SettingsPanel": the wrapper of the settings panel, with "ScrollDown" (its
// scroll area brings the webcam start-state selector into view) and "SetActivePage" beyond
// the common methods. The script state holds it (the root "GUI" hands it out); scripts
// neither make nor copy one.
class C_TGUISettingsPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUISettingsPanel(C_TSettingsPanel* panel);

    void ScrollDown();
    // A number that names no page changes nothing.
    void SetActivePage(int page);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUISettingsPanel, "class C_TGUISettingsPanel")
