/*
 * Registers a panel class whose visibility methods are bound singly, not through BindVisibility,
 * because its own empty SetVisible is paired with the base GetVisible.
 */
#include "c_tguinotificationpanel.h"

C_TGUINotificationPanel::C_TGUINotificationPanel() : C_TGUIWidget(nullptr) {}

void C_TGUINotificationPanel::SetVisible(bool) {}

void C_TGUINotificationPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUINotificationPanel, OLK::Instance::NoCopy> registration("NotificationPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    registration.set("SetVisible", &C_TGUINotificationPanel::SetVisible).set("GetVisible", &C_TGUIWidget::GetVisible);
    C_TGUIWidget::BindFocus(registration);
}
