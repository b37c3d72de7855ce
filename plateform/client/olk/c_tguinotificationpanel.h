#pragma once
#include "c_tguiwidget.h"

// The script class "NotificationPanel": the declared result of the root's two notification
// getters, which both give nil, so no object of it exists. Its "SetVisible" is its own and
// does nothing. Scripts neither make nor copy one.
class C_TGUINotificationPanel final : public C_TGUIWidget
{
public:
    C_TGUINotificationPanel();

    void SetVisible(bool visible);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUINotificationPanel, "class C_TGUINotificationPanel")
