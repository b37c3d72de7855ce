/*
 * Lets scripts read and switch the edit panel's current tab, next to the common geometry, docking
 * and visibility methods.
 */
#include "c_tguieditpanel.h"

#include "c_teditpanel.h"

#include <QTabWidget>

C_TGUIEditPanel::C_TGUIEditPanel(C_TEditPanel* panel) : C_TGUIWidget(panel) {}

void C_TGUIEditPanel::SetActiveTab(int tab)
{
    auto* panel = static_cast<C_TEditPanel*>(GetWidget());
    QTabWidget* tabs = panel ? panel->tabPackage : nullptr;
    // With four tabs, 0 to 3 are accepted, while -1 and 4 are ignored.
    if (tabs && tab >= 0 && tab < tabs->count()) tabs->setCurrentIndex(tab);
}

int C_TGUIEditPanel::GetActiveTab() const
{
    auto* panel = static_cast<C_TEditPanel*>(GetWidget());
    // An existing tab widget without tabs also gives -1, as QTabWidget reports no current index.
    return panel && panel->tabPackage ? panel->tabPackage->currentIndex() : -1;
}

void C_TGUIEditPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIEditPanel, OLK::Instance::NoCopy> registration("EditPanel");
    registration.set("SetActiveTab", &C_TGUIEditPanel::SetActiveTab).set("GetActiveTab", &C_TGUIEditPanel::GetActiveTab);
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
}
