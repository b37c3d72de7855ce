/*
 * Lets scripts read and switch the right panel's tabs. The three tab methods share RightTabs,
 * which turns the stored base pointer into the tab widget; the two setters check a tab number
 * against the current tab count before they use it.
 */
#include "c_tguirightpanel.h"

#include "c_trightpanel.h"

#include <QTabWidget>

namespace {
QTabWidget* RightTabs(C_TWidgetLua* widget)
{
    // The downcast holds because the wrapper's constructor takes a C_TRightPanel; a null pointer
    // stays null through it.
    auto* panel = static_cast<C_TRightPanel*>(widget);
    return panel ? panel->tabWidget : nullptr;
}
}  // namespace

C_TGUIRightPanel::C_TGUIRightPanel(C_TRightPanel* panel) : C_TGUIWidget(panel) {}

void C_TGUIRightPanel::SetTabEnabled(int tab, bool enabled)
{
    QTabWidget* tabs = RightTabs(GetWidget());
    if (tabs && tab >= 0 && tab < tabs->count()) tabs->setTabEnabled(tab, enabled);
}

void C_TGUIRightPanel::SetActiveTab(int tab)
{
    QTabWidget* tabs = RightTabs(GetWidget());
    if (tabs && tab >= 0 && tab < tabs->count()) tabs->setCurrentIndex(tab);
}

int C_TGUIRightPanel::GetActiveTab() const
{
    QTabWidget* tabs = RightTabs(GetWidget());
    // QTabWidget itself also gives -1 when it has no tabs.
    return tabs ? tabs->currentIndex() : -1;
}

void C_TGUIRightPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIRightPanel, OLK::Instance::NoCopy> registration("RightPanel");
    registration.set("SetTabEnabled", &C_TGUIRightPanel::SetTabEnabled)
        .set("SetActiveTab", &C_TGUIRightPanel::SetActiveTab)
        .set("GetActiveTab", &C_TGUIRightPanel::GetActiveTab);
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
}
