#pragma once
#include "c_tguiwidget.h"

class C_TRightPanel;

// The script class "RightPanel": the wrapper of the right panel, with the tabs of its tab
// widget ("tabWidget": 0 webcams, 1 chat, 2 participants) beyond the common methods; a change
// of the current tab runs the panel's own handling. The script state holds it (the root
// "GUI" hands it out); scripts neither make nor copy one.
class C_TGUIRightPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUIRightPanel(C_TRightPanel* panel);

    // A number that names no tab changes nothing.
    void SetTabEnabled(int tab, bool enabled);
    void SetActiveTab(int tab);
    // -1 without a panel.
    int GetActiveTab() const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUIRightPanel, "class C_TGUIRightPanel")
