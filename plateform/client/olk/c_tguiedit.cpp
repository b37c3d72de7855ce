#include "c_tguiedit.h"

#include "c_thomeedit.h"
#include "c_tmain.h"
#include "i_tadmingui.h"
#include "tguithread.h"

#include <QLineEdit>

namespace {
C_THomeEdit* NewPanel(int number)
{
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    return new C_THomeEdit(gui ? gui->GetParentWidget() : nullptr, gui, number);
}
}  // namespace

C_TGUIEdit::C_TGUIEdit(int number) : C_TGUIWidget(NewPanel(number)) {}

C_TGUIEdit::~C_TGUIEdit()
{
    TASSERT_GUI_THREAD();
    // Collection can run inside EditOnReturnPressed, that is inside the line edit's own
    // signal: the panel goes once control is back in the event loop. A panel its parent
    // already took is null here.
    if (C_TWidgetLua* panel = m_widget.data()) {
        panel->hide();
        panel->deleteLater();
    }
}

C_THomeEdit* C_TGUIEdit::Edit() const
{
    return static_cast<C_THomeEdit*>(m_widget.data());
}

QString C_TGUIEdit::GetText() const
{
    const C_THomeEdit* edit = Edit();
    return edit ? edit->GetEdit()->text() : QString();
}

void C_TGUIEdit::SetText(QString text)
{
    if (C_THomeEdit* edit = Edit()) edit->GetEdit()->setText(text);
}

void C_TGUIEdit::SetPlaceholder(QString text)
{
    if (C_THomeEdit* edit = Edit()) edit->GetEdit()->setPlaceholderText(text);
}

void C_TGUIEdit::RegisterScriptClass()
{
    OLK::Class<C_TGUIEdit, OLK::Instance::NoCopy> registration("GUIEdit");
    registration.constructor<int>()
        .set("GetText", &C_TGUIEdit::GetText)
        .set("SetText", &C_TGUIEdit::SetText)
        .set("SetPlaceholder", &C_TGUIEdit::SetPlaceholder);
    BindGeometry(registration);
    BindVisibility(registration);
    BindDocking(registration);
    BindFocus(registration);
}
