#include "c_olkeventreceiver.h"

#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tstateownedconstructor.h"
#include "c_tstateownedhybrids.h"
#include "tevent.h"
#include "tguithread.h"
#include "tscripteventtypes.h"

namespace OlkEventReceiver {
C_TEventManager* Events()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}

// User ids reach scripts as lower-case hexadecimal without prefix.
QString UserText(quint64 id)
{
    return QString::number(id, 16);
}
}  // namespace OlkEventReceiver

C_OLKEventReceiver::C_OLKEventReceiver()
{
    if (C_TEventManager* events = OlkEventReceiver::Events()) {
        events->AddReceiver(this);
        m_listed = true;
    }
}

C_OLKEventReceiver::~C_OLKEventReceiver()
{
    if (!m_listed) C_TStateOwnedHybrids::Forget(this);
    else if (C_TEventManager* events = OlkEventReceiver::Events()) events->RemoveReceiver(this);
}

void* C_OLKEventReceiver::operator new(std::size_t size) noexcept
{
    return OLK::Malloc(size);
}

void C_OLKEventReceiver::operator delete(void* block) noexcept
{
    OLK::Free(block);
}

void C_OLKEventReceiver::RegisterScriptClass()
{
    OLK::Class<C_OLKEventReceiver, OLK::Instance::NoCopyNoDestroy>("EventReceiver").constructor().hybrid();
    C_TStateOwnedConstructor<C_OLKEventReceiver>::Install();
}

bool C_OLKEventReceiver::AckZoneChanged()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("AckZoneChanged");
}
bool C_OLKEventReceiver::SessionDisconnect()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("SessionDisconnect");
}
bool C_OLKEventReceiver::SessionLeave()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("SessionLeave");
}
bool C_OLKEventReceiver::SessionEndByOwner()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("SessionEndByOwner");
}
bool C_OLKEventReceiver::MediaConfChanged()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("MediaConfChanged");
}
bool C_OLKEventReceiver::ChatPrivateReceive()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("ChatPrivateReceive");
}
bool C_OLKEventReceiver::ChatRoomReceive()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("ChatRoomReceive");
}
bool C_OLKEventReceiver::ShowRightPanel()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("ShowRightPanel");
}
bool C_OLKEventReceiver::RoomClicked()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("RoomClicked");
}
bool C_OLKEventReceiver::HelpClicked()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("HelpClicked");
}
bool C_OLKEventReceiver::LeaveTableClicked()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("LeaveTableClicked");
}
bool C_OLKEventReceiver::HideAll()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("HideAll");
}
bool C_OLKEventReceiver::LanguageChanged()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("LanguageChanged");
}
bool C_OLKEventReceiver::UserMenuEnded()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("UserMenuEnded");
}
bool C_OLKEventReceiver::CreateLinkRoom()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("CreateLinkRoom");
}
bool C_OLKEventReceiver::AppActivated()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("AppActivated");
}
bool C_OLKEventReceiver::RatingCloseClicked()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("RatingCloseClicked");
}
bool C_OLKEventReceiver::RatingSendClicked()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("RatingSendClicked");
}
bool C_OLKEventReceiver::RoomCodeDialogBoxEvent()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("RoomCodeDialogBoxEvent");
}

bool C_OLKEventReceiver::StylusDetect(const QString& text, bool lifted)
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("StylusDetect", text, lifted);
}

bool C_OLKEventReceiver::DeliverEvent(const TEvent& e)
{
    TASSERT_GUI_THREAD();
    using OlkEventReceiver::UserText;
    namespace E = TScriptEvent;
    // Each row reads as the call it makes: the method (the event's name) and its arguments.
    switch (e.m_type) {
    // Texts.
    case E::UserDisconnect: return CallScriptEvent("UserDisconnect", UserText(e.m_userId));
    case E::UserLeave: return CallScriptEvent("UserLeave", UserText(e.m_userId));
    case E::UserChanged: return CallScriptEvent("UserChanged", UserText(e.m_userId));
    case E::KickUser: return CallScriptEvent("KickUser", UserText(e.m_userId));
    case E::SessionMediaGiven: return CallScriptEvent("SessionMediaGiven", UserText(e.m_userId));
    case E::ContactClicked: return CallScriptEvent("ContactClicked", UserText(e.m_userId));
    case E::WebcamClicked: return CallScriptEvent("WebcamClicked", UserText(e.m_userId));
    case E::SystemMessage: return CallScriptEvent("SystemMessage", e.m_text);
    case E::ExcelChooseFileDialogBoxEvent: return CallScriptEvent("ExcelChooseFileDialogBoxEvent", e.m_text);
    case E::LuaErrorEvent: return CallScriptEvent("LuaErrorEvent", e.m_text);
    case E::UserEnter: return CallScriptEvent("UserEnter", UserText(e.m_userId), e.m_value);
    case E::SessionForceFollow:
        return CallScriptEvent("SessionForceFollow", UserText(e.m_userId), UserText(e.m_userId2));
    case E::StylusDown:
    case E::StylusUp: return StylusDetect(e.m_text, e.m_flag);
    case E::DllMessage: return CallScriptEvent("DllMessage", e.m_text, e.m_value, e.m_text2);
    // Integers.
    case E::RoomSecrecy: return CallScriptEvent("RoomSecrecy", e.m_value);
    case E::SourceConfigured: return CallScriptEvent("SourceConfigured", e.m_value);
    case E::SourceDisabled: return CallScriptEvent("SourceDisabled", e.m_value);
    case E::AppShareStatus: return CallScriptEvent("AppShareStatus", e.m_value);
    case E::OnOnlineStatusChanged: return CallScriptEvent("OnOnlineStatusChanged", e.m_value);
    case E::OnLoginStatusChanged: return CallScriptEvent("OnLoginStatusChanged", e.m_value);
    case E::OnBOPluggedStatusChanged: return CallScriptEvent("OnBOPluggedStatusChanged", e.m_value);
    case E::SaveMeetingClicked: return CallScriptEvent("SaveMeetingClicked", e.m_value);
    case E::TableClicked: return CallScriptEvent("TableClicked", e.m_value);
    case E::ModeChanged: return CallScriptEvent("ModeChanged", e.m_value);
    case E::OnUndo: return CallScriptEvent("OnUndo", e.m_value);
    case E::OnRedo: return CallScriptEvent("OnRedo", e.m_value);
    case E::SetNetworkPbMessage: return CallScriptEvent("SetNetworkPbMessage", e.m_value, e.m_value2);
    case E::DialogBoxEvent: return CallScriptEvent("DialogBoxEvent", e.m_value, e.m_value2);
    case E::SitTableClicked: return CallScriptEvent("SitTableClicked", e.m_value, UserText(e.m_userId));
    case E::SetZoneOpen: return CallScriptEvent("SetZoneOpen", e.m_value, e.m_flag);
    case E::RequestResult: return CallScriptEvent("RequestResult", e.m_value, e.m_value2, e.m_text);
    case E::KeyPress: return CallScriptEvent("KeyPress", e.m_value, e.m_text, e.m_flag);
    case E::KeyUp: return CallScriptEvent("KeyUp", e.m_value, e.m_text, e.m_flag);
    // Flags.
    case E::RoomOpened: return CallScriptEvent("RoomOpened", e.m_flag);
    case E::NotRecording: return CallScriptEvent("NotRecording", e.m_flag);
    case E::ShowLeftPanel: return CallScriptEvent("ShowLeftPanel", e.m_flag);
    case E::SettingsChanged: return CallScriptEvent("SettingsChanged", e.m_flag);
    case E::ShowCreateAccount: return CallScriptEvent("ShowCreateAccount", e.m_flag);
    case E::SetTableMagnetize: return CallScriptEvent("SetTableMagnetize", e.m_flag);
    case E::MuteAll: return CallScriptEvent("MuteAll", e.m_flag);
    case E::FinishSaveMeeting: return CallScriptEvent("FinishSaveMeeting", e.m_flag);
    case E::OnHistoryChanged: return CallScriptEvent("OnHistoryChanged", e.m_flag, e.m_flag2);
    case E::ChatClicked: return CallScriptEvent("ChatClicked", e.m_flag, UserText(e.m_userId));
    case E::AppMouseOver: return CallScriptEvent("AppMouseOver", e.m_flag, float(e.m_x), float(e.m_y));
    case E::SetUnsufficientBandwidth:
        return CallScriptEvent("SetUnsufficientBandwidth", e.m_flag, e.m_value, e.m_value2, e.m_value3);
    // The wheel: only with its one step; without it nothing is called and the event counts
    // as taken.
    case E::MouseWheel:
        if (e.m_values.size() != 1) return true;
        return CallScriptEvent("MouseWheel", float(e.m_values.first()), float(e.m_x), float(e.m_y));
    // Hooks.
    case E::AckZoneChanged: return AckZoneChanged();
    case E::SessionDisconnect: return SessionDisconnect();
    case E::SessionLeave: return SessionLeave();
    case E::SessionEndByOwner: return SessionEndByOwner();
    case E::MediaConfChanged: return MediaConfChanged();
    case E::ChatPrivateReceive: return ChatPrivateReceive();
    case E::ChatRoomReceive: return ChatRoomReceive();
    case E::ShowRightPanel: return ShowRightPanel();
    case E::RoomClicked: return RoomClicked();
    case E::HelpClicked: return HelpClicked();
    case E::LeaveTableClicked: return LeaveTableClicked();
    case E::HideAll: return HideAll();
    case E::LanguageChanged: return LanguageChanged();
    case E::UserMenuEnded: return UserMenuEnded();
    case E::CreateLinkRoom: return CreateLinkRoom();
    case E::AppActivated: return AppActivated();
    case E::RatingCloseClicked: return RatingCloseClicked();
    case E::RatingSendClicked: return RatingSendClicked();
    case E::RoomCodeDialogBoxEvent: return RoomCodeDialogBoxEvent();
    // OnCreateAccount has a name but never reaches receivers.
    case E::OnCreateAccount:
    default: return false;
    }
}
