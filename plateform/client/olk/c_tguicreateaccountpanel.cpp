/*
 * Exposes the account-creation panel to scripts under the shorter name "AccountPanel", binding
 * only the base class's geometry, docking, visibility and focus groups.
 */
#include "c_tguicreateaccountpanel.h"

#include "c_tcreateaccountpanel.h"

C_TGUICreateAccountPanel::C_TGUICreateAccountPanel(C_TCreateAccountPanel* panel) : C_TGUIWidget(panel) {}

void C_TGUICreateAccountPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUICreateAccountPanel, OLK::Instance::NoCopy> registration("AccountPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
}
