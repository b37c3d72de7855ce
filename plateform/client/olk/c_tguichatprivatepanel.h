#pragma once
#include "c_tguiwidget.h"

#include <QtGlobal>

// The script class "ChatPrivatePanel": a wrapper without a panel, which no root hands out,
// naming the user of one private chat (0 when made); "EnsureVisible" has the main window
// bring that chat forward (GUI command 72 with kind 1 and the user), "ClearChat" does
// nothing. Scripts neither make nor copy one.
class C_TGUIChatPrivatePanel final : public C_TGUIWidget
{
public:
    C_TGUIChatPrivatePanel();

    void ClearChat();
    void EnsureVisible();

    quint64 GetUserId() const { return m_userId; }
    void SetUserId(quint64 userId) { m_userId = userId; }

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    quint64 m_userId = 0;
};
OLK_TYPE_NAME(C_TGUIChatPrivatePanel, "class C_TGUIChatPrivatePanel")
