/*
 * Lets a script bring the room chat forward by queueing a GUI command, while the common widget
 * methods come from the base class with a null panel.
 */
#include "c_tguichatroompanel.h"

#include "c_tmain.h"
#include "tguicommandbuilder.h"
#include "tguicommandcodes.h"

namespace {
// The kind byte of GUI command 72 that names the room chat.
constexpr bool kRoomChatKind = false;
}  // namespace

C_TGUIChatRoomPanel::C_TGUIChatRoomPanel() : C_TGUIWidget(nullptr) {}

void C_TGUIChatRoomPanel::ClearChat() {}

void C_TGUIChatRoomPanel::EnsureVisible()
{
    // The room has no user, but a zero id is still written so the command has the same layout as
    // for a private chat.
    if (C_TMain* main = C_TMain::Get())
        main->QueueGUICommand(TGuiCommandBuilder(TGuiCommand::GUI_SHOW_CHAT).Flag(kRoomChatKind).U64(0).Bytes());
}

void C_TGUIChatRoomPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIChatRoomPanel, OLK::Instance::NoCopy> registration("ChatRoomPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindVisibility(registration);
    registration.set("ClearChat", &C_TGUIChatRoomPanel::ClearChat).set("EnsureVisible", &C_TGUIChatRoomPanel::EnsureVisible);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindFocus(registration);
}
