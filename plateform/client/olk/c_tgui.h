#pragma once
#include "slb_typeid.h"

class C_TGUIContactsPanel;
class C_TGUICreateAccountPanel;
class C_TGUIEditPanel;
class C_TGUIJoinPanel;
class C_TGUILoginPanel;
class C_TGUINotificationPanel;
class C_TGUIPanelWrappers;
class C_TGUIRatingPanel;
class C_TGUIRightPanel;
class C_TGUISaveMeetingsPanel;
class C_TGUISettingsPanel;
class C_TGUIWebcamsPanel;

// The script class "GUI": the root through which scripts reach the main window's panels.
// `GUI()` makes one, which belongs to the script and goes when it is collected. Every root of
// a state hands out that state's one set of wrappers (C_TGUIPanelWrappers) and owns none, so
// a wrapper a script keeps stays valid after its root is collected. It also passes three
// requests to the main window (messages 83, 84 and 85), which do nothing without a window.
// A root without wrappers (made by native code) gives nil from every getter. GUI thread only.
class C_TGUI
{
public:
    explicit C_TGUI(C_TGUIPanelWrappers* wrappers = nullptr);

    C_TGUIContactsPanel* GetContactsPanel() const;
    C_TGUICreateAccountPanel* GetCreateAccountPanel() const;
    C_TGUIJoinPanel* GetJoinPanel() const;
    C_TGUIEditPanel* GetEditPanel() const;
    C_TGUILoginPanel* GetLoginPanel() const;
    C_TGUISaveMeetingsPanel* GetSaveMeetingsPanel() const;
    C_TGUISettingsPanel* GetSettingsPanel() const;
    C_TGUIRightPanel* GetRightPanel() const;
    C_TGUIWebcamsPanel* GetWebcamsPanel() const;
    C_TGUIRatingPanel* GetRatingPanel() const;
    // Both always null: the window has no notification panels.
    C_TGUINotificationPanel* GetRoomNotificationPanel() const;
    C_TGUINotificationPanel* GetPrivateNotificationPanel() const;
    void RefreshCams();
    void SetActionPanelVisible(bool visible);
    void SetMediaPanelVisible(bool visible);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    class C_TConstructor;

    C_TGUIPanelWrappers* m_wrappers = nullptr;  // the state's, not owned
};
OLK_TYPE_NAME(C_TGUI, "class C_TGUI")
