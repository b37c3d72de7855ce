#pragma once
#include "c_tguiwidget.h"

class C_TEditPanel;

// The script class "EditPanel": the wrapper of the edit panel, with the current tab of its
// tab widget ("tabPackage": 0 object, 1 advanced, 2 common, 3 global) and without the common
// "GiveFocus". The script state holds it (the root "GUI" hands it out); scripts neither make
// nor copy one.
class C_TGUIEditPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUIEditPanel(C_TEditPanel* panel);

    // A number that names no tab changes nothing.
    void SetActiveTab(int tab);
    // -1 without a panel.
    int GetActiveTab() const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUIEditPanel, "class C_TGUIEditPanel")
