/*
 * Keeps one set of panel wrappers per Lua state. ForState finds the set through a pointer in the
 * state's registry, or builds it from the main window's panels, stores the pointer and hands the
 * set over to be deleted with the state. The constructor makes every wrapper and the destructor
 * deletes them all, so a new member needs a line in both.
 */
#include "c_tguipanelwrappers.h"

#include "c_tguichatprivatepanel.h"
#include "c_tguicontactspanel.h"
#include "c_tguicreateaccountpanel.h"
#include "c_tguieditpanel.h"
#include "c_tguijoinpanel.h"
#include "c_tguiloginpanel.h"
#include "c_tguiratingpanel.h"
#include "c_tguirightpanel.h"
#include "c_tguisavemeetingspanel.h"
#include "c_tguisettingspanel.h"
#include "c_tguiwebcamspanel.h"
#include "c_tmain.h"
#include "c_tstateownedhybrids.h"
#include "i_tadmingui.h"
#include "tguithread.h"

#include <lua.hpp>

namespace {
// The registry key of the state's set (a light userdata), shared by all threads of the state.
const char* const kPanelWrappersKey = "Qellan_GUIPanelWrappers";
}  // namespace

C_TGUIPanelWrappers* C_TGUIPanelWrappers::ForState(lua_State* L)
{
    TASSERT_GUI_THREAD();
    if (!L) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kPanelWrappersKey);
    // Before the first call the field is nil, for which lua_touserdata gives null, so the code
    // goes on to build the set.
    auto* wrappers = static_cast<C_TGUIPanelWrappers*>(lua_touserdata(L, -1));
    // Keeps the stack balanced: the GUI constructor calls this while its new object is on top as
    // its result.
    lua_pop(L, 1);
    if (wrappers) return wrappers;
    C_TMain* main = C_TMain::Get();
    // The window is asked only now. If it does not exist yet, the set is still stored and its
    // wrappers stay without panels for the life of the state.
    wrappers = new C_TGUIPanelWrappers(main ? main->GetGUI() : nullptr);
    lua_pushlightuserdata(L, wrappers);
    lua_setfield(L, LUA_REGISTRYINDEX, kPanelWrappersKey);
    // Lua does not manage what a light userdata points to, so the set needs this separate owner to
    // be deleted.
    C_TStateOwnedHybrids::AdoptPlain(L, wrappers);
    return wrappers;
}

// Members are made in declaration order, which is the order the panels are asked in.
C_TGUIPanelWrappers::C_TGUIPanelWrappers(I_TAdminGUI* window)
    : m_contactsPanel(new C_TGUIContactsPanel(window ? window->GetContactPanel() : nullptr)),
      m_createAccountPanel(new C_TGUICreateAccountPanel(window ? window->GetCreateAccountPanel() : nullptr)),
      m_joinPanel(new C_TGUIJoinPanel(window ? window->GetJoinPanel() : nullptr)),
      m_editPanel(new C_TGUIEditPanel(window ? window->GetEditPanel() : nullptr)),
      m_loginPanel(new C_TGUILoginPanel(window ? window->GetLoginPanel() : nullptr)),
      m_saveMeetingsPanel(new C_TGUISaveMeetingsPanel(window ? window->GetSavePanel() : nullptr)),
      m_settingsPanel(new C_TGUISettingsPanel(window ? window->GetSettingsPanel() : nullptr)),
      m_webcamsPanel(new C_TGUIWebcamsPanel()),
      m_rightPanel(new C_TGUIRightPanel(window ? window->GetRightPanel() : nullptr)),
      m_ratingPanel(new C_TGUIRatingPanel(window ? window->GetRatingPanel() : nullptr)),
      m_chatPrivatePanel(new C_TGUIChatPrivatePanel())
{
}

C_TGUIPanelWrappers::~C_TGUIPanelWrappers()
{
    delete m_contactsPanel;
    delete m_createAccountPanel;
    delete m_joinPanel;
    delete m_editPanel;
    delete m_loginPanel;
    delete m_saveMeetingsPanel;
    delete m_settingsPanel;
    delete m_webcamsPanel;
    delete m_rightPanel;
    delete m_ratingPanel;
    delete m_chatPrivatePanel;
}
