/*
 * Gives scripts the settings panel's page choice and a scroll to one selector. Both methods fetch
 * the panel again through the base on each call, so a deleted panel turns them into calls without
 * effect.
 */
#include "c_tguisettingspanel.h"

#include "c_ticonedwidget.h"
#include "c_tsettingspanel.h"

#include <QComboBox>
#include <QScrollArea>

namespace {
// The margins the scroll keeps around the selector.
constexpr int kScrollMargin = 50;
}  // namespace

C_TGUISettingsPanel::C_TGUISettingsPanel(C_TSettingsPanel* panel) : C_TGUIWidget(panel) {}

void C_TGUISettingsPanel::ScrollDown()
{
    auto* panel = static_cast<C_TSettingsPanel*>(GetWidget());
    // The scroll area and the selector are tested along with the panel, since both are
    // dereferenced below.
    if (!panel || !panel->scrollArea || !panel->StartWebcam) return;
    panel->scrollArea->ensureWidgetVisible(panel->StartWebcam->GetWidget(), kScrollMargin, kScrollMargin);
}

void C_TGUISettingsPanel::SetActivePage(int page)
{
    if (auto* panel = static_cast<C_TSettingsPanel*>(GetWidget())) panel->SetActivePage(page);
}

void C_TGUISettingsPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUISettingsPanel, OLK::Instance::NoCopy> registration("SettingsPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
    registration.set("ScrollDown", &C_TGUISettingsPanel::ScrollDown).set("SetActivePage", &C_TGUISettingsPanel::SetActivePage);
}
