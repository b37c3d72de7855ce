#pragma once
#include "c_twidgetlua.h"

class QTabWidget;

// Stand-in shell of the edit-package panel until its form lands: the panel base and its tab
// widget "tabPackage" with the four tabs "tabObject", "tabAdvanced", "tabCommon" and
// "tabGlobal", in that order, titled in the context "EditPackage".
class C_TEditPanel : public C_TWidgetLua
{
public:
    C_TEditPanel(QWidget* parent, I_TAdminGUI* gui);

    QTabWidget* tabPackage = nullptr;
};
