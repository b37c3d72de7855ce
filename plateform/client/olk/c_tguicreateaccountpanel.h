#pragma once
#include "c_tguiwidget.h"

class C_TCreateAccountPanel;

// The script class "AccountPanel": the wrapper of the account-creation panel, with the common methods only. The
// script state holds it (the root "GUI" hands it out); scripts neither make nor copy one.
class C_TGUICreateAccountPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUICreateAccountPanel(C_TCreateAccountPanel* panel);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUICreateAccountPanel, "class C_TGUICreateAccountPanel")
