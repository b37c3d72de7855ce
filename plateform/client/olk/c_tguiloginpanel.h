#pragma once
#include "c_tguiwidget.h"

class C_TLoginPanel;

// The script class "LoginPanel": the wrapper of the login panel, with the common methods only. The
// script state holds it (the root "GUI" hands it out); scripts neither make nor copy one.
class C_TGUILoginPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUILoginPanel(C_TLoginPanel* panel);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUILoginPanel, "class C_TGUILoginPanel")
