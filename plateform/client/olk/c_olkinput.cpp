/*
 * Gives scripts the keyboard modifiers kept by the shared input object, and accepts the on-screen
 * keyboard calls without acting on them.
 */
#include "c_olkinput.h"

#include "c_tinput.h"
#include "slb.h"
#include "tguithread.h"
#include "tinstancecounters.h"

namespace {
const QString kInputCounter = QStringLiteral("C_OLKInput");
}

C_OLKInput::C_OLKInput()
{
    CountInstanceCreated(kInputCounter);
}

C_OLKInput::~C_OLKInput()
{
    CountInstanceDeleted(kInputCounter);
}

int C_OLKInput::GetKeyModifier() const
{
    TASSERT_GUI_THREAD();
    const C_TInput* input = C_TInput::GetInstance();
    // Zero stands both for no modifier held and for no input object, so a script cannot tell the
    // two apart.
    return input ? input->GetModifiers() : 0;
}

void C_OLKInput::ShowVirtualKeyboard(const QString&)
{
}

void C_OLKInput::HideVirtualKeyboard()
{
}

void C_OLKInput::RegisterScriptClass()
{
    OLK::Class<C_OLKInput, OLK::Instance::NoCopy>("Input")
        .constructor()
        .set("GetKeyModifier", &C_OLKInput::GetKeyModifier)
        .set("ShowVirtualKeyboard", &C_OLKInput::ShowVirtualKeyboard)
        .set("HideVirtualKeyboard", &C_OLKInput::HideVirtualKeyboard);
}
