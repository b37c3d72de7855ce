#pragma once
#include "c_tguiwidget.h"

// The script class "ChatRoomPanel": a wrapper without a panel, which no root hands out;
// "EnsureVisible" has the main window bring the room chat forward (GUI command 72 with kind
// 0), "ClearChat" does nothing. Scripts neither make nor copy one.
class C_TGUIChatRoomPanel final : public C_TGUIWidget
{
public:
    C_TGUIChatRoomPanel();

    void ClearChat();
    void EnsureVisible();

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUIChatRoomPanel, "class C_TGUIChatRoomPanel")
