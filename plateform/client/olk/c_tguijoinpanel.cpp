/*
 * Exposes the join panel to scripts by binding the base class's geometry, docking, visibility and
 * focus groups, adding no methods.
 */
#include "c_tguijoinpanel.h"

#include "c_tjoinpanel.h"

C_TGUIJoinPanel::C_TGUIJoinPanel(C_TJoinPanel* panel) : C_TGUIWidget(panel) {}

void C_TGUIJoinPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIJoinPanel, OLK::Instance::NoCopy> registration("JoinPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
}
