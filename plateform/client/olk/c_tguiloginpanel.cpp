/*
 * Exposes the login panel to scripts by binding the base class's geometry, docking, visibility and
 * focus groups, with nothing added.
 */
#include "c_tguiloginpanel.h"

#include "c_tloginpanel.h"

C_TGUILoginPanel::C_TGUILoginPanel(C_TLoginPanel* panel) : C_TGUIWidget(panel) {}

void C_TGUILoginPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUILoginPanel, OLK::Instance::NoCopy> registration("LoginPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
}
