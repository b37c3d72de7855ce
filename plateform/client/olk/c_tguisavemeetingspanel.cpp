/*
 * Makes the save panel reachable from scripts: RegisterScriptClass binds the four common groups,
 * which the base forwards to the panel, and then adds the names of this class's own three methods
 * to the same script class.
 */
#include "c_tguisavemeetingspanel.h"

#include "c_tsavepanel.h"

C_TGUISaveMeetingsPanel::C_TGUISaveMeetingsPanel(C_TSavePanel* panel) : C_TGUIWidget(panel) {}

void C_TGUISaveMeetingsPanel::EditSave(int) {}

void C_TGUISaveMeetingsPanel::DeleteSave(int) {}

void C_TGUISaveMeetingsPanel::CustomLoad() {}

void C_TGUISaveMeetingsPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUISaveMeetingsPanel, OLK::Instance::NoCopy> registration("SaveMeetingsPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
    registration.set("EditSave", &C_TGUISaveMeetingsPanel::EditSave)
        .set("DeleteSave", &C_TGUISaveMeetingsPanel::DeleteSave)
        .set("CustomLoad", &C_TGUISaveMeetingsPanel::CustomLoad);
}
