/*
 * Lets a script bring one private chat forward by queueing a GUI command, while the common widget
 * methods come from the base class with a null panel.
 */
#include "c_tguichatprivatepanel.h"

#include "c_tmain.h"
#include "tguicommandbuilder.h"
#include "tguicommandcodes.h"

namespace {
// The kind byte of GUI command 72 that names a private chat.
constexpr bool kPrivateChatKind = true;
}  // namespace

C_TGUIChatPrivatePanel::C_TGUIChatPrivatePanel() : C_TGUIWidget(nullptr) {}

void C_TGUIChatPrivatePanel::ClearChat() {}

void C_TGUIChatPrivatePanel::EnsureVisible()
{
    // The bytes hold the kind flag first, then the user id. The id is read at call time, so
    // SetUserId has to come before this call.
    if (C_TMain* main = C_TMain::Get())
        main->QueueGUICommand(TGuiCommandBuilder(TGuiCommand::GUI_SHOW_CHAT).Flag(kPrivateChatKind).U64(m_userId).Bytes());
}

void C_TGUIChatPrivatePanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIChatPrivatePanel, OLK::Instance::NoCopy> registration("ChatPrivatePanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindVisibility(registration);
    registration.set("ClearChat", &C_TGUIChatPrivatePanel::ClearChat)
        .set("EnsureVisible", &C_TGUIChatPrivatePanel::EnsureVisible);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindFocus(registration);
}
