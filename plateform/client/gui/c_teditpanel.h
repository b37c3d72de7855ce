#pragma once
#include "c_tcalltrace.h"
#include "c_twidgetlua.h"

// Stand-in shell of the edit-package panel: the panel base alone until its form lands.
class C_TEditPanel : public C_TWidgetLua
{
public:
    C_TEditPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
    {
        TSTANDIN(QStringLiteral("C_TEditPanel::C_TEditPanel"));
        setObjectName(QStringLiteral("EditPackage"));
    }
};
