/*
 * Gives scripts a root object whose getters hand out panel wrappers and whose remaining methods
 * post requests to the main window. Registration installs a custom constructor, which builds the
 * object and then attaches the set of wrappers belonging to the calling Lua state. The getters
 * only read that set, while the requests go through SendToWindow and do not need it.
 */
#include "c_tgui.h"

#include "c_tguicontactspanel.h"
#include "c_tguicreateaccountpanel.h"
#include "c_tguieditpanel.h"
#include "c_tguijoinpanel.h"
#include "c_tguiloginpanel.h"
#include "c_tguinotificationpanel.h"
#include "c_tguipanelwrappers.h"
#include "c_tguiratingpanel.h"
#include "c_tguirightpanel.h"
#include "c_tguisavemeetingspanel.h"
#include "c_tguisettingspanel.h"
#include "c_tguiwebcamspanel.h"
#include "c_tmain.h"
#include "i_tadmingui.h"
#include "slb.h"
#include "tguimessagecodes.h"
#include "tguithread.h"

// `GUI()`: the kit's construction, then the calling state's wrappers for the new root.
class C_TGUI::C_TConstructor : public OLK::Private::FC_DefaultClassConstructor<C_TGUI>
{
public:
    // Makes the object through the base constructor first, then fills in m_wrappers. This needs
    // the lua_State, which the C++ constructor does not receive.
    int call(lua_State* L) override
    {
        const int results = OLK::Private::FC_DefaultClassConstructor<C_TGUI>::call(L);
        OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TGUI>());
        const void* object = nullptr;
        // The new object is on top of the stack, hence index -1. Unless there is exactly one
        // result and it yields a C_TGUI pointer, nothing is attached. The const_cast is needed
        // because the lookup gives a const pointer, although the object was just made for this
        // script.
        if (results == 1 && classInfo && classInfo->getConstPtr(L, -1, object) && object)
            const_cast<C_TGUI*>(static_cast<const C_TGUI*>(object))->m_wrappers = C_TGUIPanelWrappers::ForState(L);
        return results;
    }
};

namespace {
// The shared path of the three requests: the main object and its window are looked up on each
// call, so nothing is cached that could outlive them. The text argument stays empty because these
// messages carry only a number.
void SendToWindow(qint32 code, qint64 value)
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    if (I_TAdminGUI* window = main ? main->GetGUI() : nullptr) window->MessageFromCore(code, value, QString());
}
}  // namespace

C_TGUI::C_TGUI(C_TGUIPanelWrappers* wrappers) : m_wrappers(wrappers) {}

// This and the getters below return the stored pointer itself, so two roots of one state give the
// same wrapper.
C_TGUIContactsPanel* C_TGUI::GetContactsPanel() const
{
    return m_wrappers ? m_wrappers->m_contactsPanel : nullptr;
}

C_TGUICreateAccountPanel* C_TGUI::GetCreateAccountPanel() const
{
    return m_wrappers ? m_wrappers->m_createAccountPanel : nullptr;
}

C_TGUIJoinPanel* C_TGUI::GetJoinPanel() const
{
    return m_wrappers ? m_wrappers->m_joinPanel : nullptr;
}

C_TGUIEditPanel* C_TGUI::GetEditPanel() const
{
    return m_wrappers ? m_wrappers->m_editPanel : nullptr;
}

C_TGUILoginPanel* C_TGUI::GetLoginPanel() const
{
    return m_wrappers ? m_wrappers->m_loginPanel : nullptr;
}

C_TGUISaveMeetingsPanel* C_TGUI::GetSaveMeetingsPanel() const
{
    return m_wrappers ? m_wrappers->m_saveMeetingsPanel : nullptr;
}

C_TGUISettingsPanel* C_TGUI::GetSettingsPanel() const
{
    return m_wrappers ? m_wrappers->m_settingsPanel : nullptr;
}

C_TGUIRightPanel* C_TGUI::GetRightPanel() const
{
    return m_wrappers ? m_wrappers->m_rightPanel : nullptr;
}

C_TGUIWebcamsPanel* C_TGUI::GetWebcamsPanel() const
{
    return m_wrappers ? m_wrappers->m_webcamsPanel : nullptr;
}

C_TGUIRatingPanel* C_TGUI::GetRatingPanel() const
{
    return m_wrappers ? m_wrappers->m_ratingPanel : nullptr;
}

// Null even when m_wrappers is set, since the set has no notification wrapper. The method is still
// bound, so a script gets nil and not an error about a missing method.
C_TGUINotificationPanel* C_TGUI::GetRoomNotificationPanel() const
{
    return nullptr;
}

C_TGUINotificationPanel* C_TGUI::GetPrivateNotificationPanel() const
{
    return nullptr;
}

void C_TGUI::RefreshCams()
{
    SendToWindow(TGuiMessage::CORE_REFRESH_CAMS, 0);
}

// The flag travels as the message value: true sends 1, false sends 0.
void C_TGUI::SetActionPanelVisible(bool visible)
{
    SendToWindow(TGuiMessage::CORE_ACTION_PANEL_VISIBLE, visible ? 1 : 0);
}

void C_TGUI::SetMediaPanelVisible(bool visible)
{
    SendToWindow(TGuiMessage::CORE_MEDIA_PANEL_VISIBLE, visible ? 1 : 0);
}

void C_TGUI::RegisterScriptClass()
{
    OLK::Class<C_TGUI, OLK::Instance::NoCopy>("GUI")
        .set("GetContactsPanel", &C_TGUI::GetContactsPanel)
        .set("GetCreateAccountPanel", &C_TGUI::GetCreateAccountPanel)
        .set("GetJoinPanel", &C_TGUI::GetJoinPanel)
        .set("GetEditPanel", &C_TGUI::GetEditPanel)
        .set("GetLoginPanel", &C_TGUI::GetLoginPanel)
        .set("GetSaveMeetingsPanel", &C_TGUI::GetSaveMeetingsPanel)
        .set("GetSettingsPanel", &C_TGUI::GetSettingsPanel)
        .set("GetRightPanel", &C_TGUI::GetRightPanel)
        .set("GetWebcamsPanel", &C_TGUI::GetWebcamsPanel)
        .set("GetRatingPanel", &C_TGUI::GetRatingPanel)
        .set("GetRoomNotificationPanel", &C_TGUI::GetRoomNotificationPanel)
        .set("RefreshCams", &C_TGUI::RefreshCams)
        .set("SetActionPanelVisible", &C_TGUI::SetActionPanelVisible)
        .set("SetMediaPanelVisible", &C_TGUI::SetMediaPanelVisible)
        .set("GetPrivateNotificationPanel", &C_TGUI::GetPrivateNotificationPanel);
    // Must follow the registration above, which creates the class info looked up here. No
    // constructor is bound in that chain, so this one is what makes GUI() fill in the wrappers.
    if (OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TGUI>()))
        classInfo->setConstructor(OLK::New<C_TConstructor>());
}
