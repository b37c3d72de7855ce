#pragma once
#include "c_tguiwidget.h"

class C_TJoinPanel;

// The script class "JoinPanel": the wrapper of the join panel, with the common methods only. The
// script state holds it (the root "GUI" hands it out); scripts neither make nor copy one.
class C_TGUIJoinPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUIJoinPanel(C_TJoinPanel* panel);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUIJoinPanel, "class C_TGUIJoinPanel")
