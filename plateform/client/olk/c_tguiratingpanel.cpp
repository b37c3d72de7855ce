/*
 * Gives scripts the rating panel: SendRating reaches it through the base's guarded pointer, and
 * does nothing once the panel is deleted. The downcast holds because the constructor takes only a
 * C_TRatingPanel.
 */
#include "c_tguiratingpanel.h"

#include "c_tratingpanel.h"

C_TGUIRatingPanel::C_TGUIRatingPanel(C_TRatingPanel* panel) : C_TGUIWidget(panel) {}

void C_TGUIRatingPanel::SendRating()
{
    if (auto* panel = static_cast<C_TRatingPanel*>(GetWidget())) panel->SendRating();
}

void C_TGUIRatingPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIRatingPanel, OLK::Instance::NoCopy> registration("RatingPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
    registration.set("SendRating", &C_TGUIRatingPanel::SendRating);
}
