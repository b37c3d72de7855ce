/*
 * Exposes a wrapper built on a null panel. Dedock therefore bypasses the base's widget pointer and
 * sends its request to the main window, which it fetches through Window() at call time.
 */
#include "c_tguiwebcamspanel.h"

#include "i_tadmingui.h"
#include "tguimessagecodes.h"
#include "tguithread.h"

C_TGUIWebcamsPanel::C_TGUIWebcamsPanel() : C_TGUIWidget(nullptr) {}

void C_TGUIWebcamsPanel::Dedock()
{
    TASSERT_GUI_THREAD();
    if (I_TAdminGUI* window = Window()) window->MessageFromCore(TGuiMessage::CORE_TOGGLE_DEDOCK, 0, QString());
}

void C_TGUIWebcamsPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIWebcamsPanel, OLK::Instance::NoCopy> registration("WebcamsPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindFocus(registration);
    registration.set("Dedock", &C_TGUIWebcamsPanel::Dedock);
}
