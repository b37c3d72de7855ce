#pragma once

class C_TGUIChatPrivatePanel;
class C_TGUIContactsPanel;
class C_TGUICreateAccountPanel;
class C_TGUIEditPanel;
class C_TGUIJoinPanel;
class C_TGUILoginPanel;
class C_TGUIRatingPanel;
class C_TGUIRightPanel;
class C_TGUISaveMeetingsPanel;
class C_TGUISettingsPanel;
class C_TGUIWebcamsPanel;
class I_TAdminGUI;
struct lua_State;

// The wrappers of the main window's panels for one script state: made with the state's first
// "GUI" root, handed out by every root of the state, and deleted when the state closes, so a
// wrapper a script keeps never outlives its state nor dies with a collected root. The panels
// are asked from the window once, in the root's order; without a window the wrappers hold
// none. GUI thread only.
class C_TGUIPanelWrappers
{
public:
    // The set of L's state, made the first time; null without a state.
    static C_TGUIPanelWrappers* ForState(lua_State* L);

    explicit C_TGUIPanelWrappers(I_TAdminGUI* window);
    ~C_TGUIPanelWrappers();
    C_TGUIPanelWrappers(const C_TGUIPanelWrappers&) = delete;
    C_TGUIPanelWrappers& operator=(const C_TGUIPanelWrappers&) = delete;

    C_TGUIContactsPanel* const m_contactsPanel;
    C_TGUICreateAccountPanel* const m_createAccountPanel;
    C_TGUIJoinPanel* const m_joinPanel;
    C_TGUIEditPanel* const m_editPanel;
    C_TGUILoginPanel* const m_loginPanel;
    C_TGUISaveMeetingsPanel* const m_saveMeetingsPanel;
    C_TGUISettingsPanel* const m_settingsPanel;
    C_TGUIWebcamsPanel* const m_webcamsPanel;  // holds no panel
    C_TGUIRightPanel* const m_rightPanel;
    C_TGUIRatingPanel* const m_ratingPanel;
    C_TGUIChatPrivatePanel* const m_chatPrivatePanel;  // holds no panel; no root hands it out
};
