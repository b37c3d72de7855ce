/*
 * Turns native events into calls of script methods. The constructor enters the object in the event
 * manager's list and records in m_listed whether that happened; the destructor signs off according
 * to that flag. DeliverEvent switches over the event's type, with cases generated from
 * TSCRIPT_EVENT_LIST, and hands the record's fields to CallScriptEvent, either directly or through
 * StylusDetect and the methods without arguments. The bool that comes back from the script call is
 * the answer to the caller.
 */
#include "c_olkeventreceiver.h"

#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tstateownedconstructor.h"
#include "c_tstateownedhybrids.h"
#include "tevent.h"
#include "tguithread.h"
#include "tscripteventtypes.h"

namespace OlkEventReceiver {
// Null without a C_TMain; the constructor and destructor both test for it.
C_TEventManager* Events()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}

// User ids reach scripts as lower-case hexadecimal without prefix.
QString UserText(quint64 id)
{
    // No padding and no fixed width: 255 becomes "ff" and 0 becomes "0".
    return QString::number(id, 16);
}
}  // namespace OlkEventReceiver

C_OLKEventReceiver::C_OLKEventReceiver()
{
    // Without an event manager the object is still built, but m_listed stays false, so IsOwned
    // answers false and deletion is left to the script state.
    if (C_TEventManager* events = OlkEventReceiver::Events()) {
        events->AddReceiver(this);
        m_listed = true;
    }
}

C_OLKEventReceiver::~C_OLKEventReceiver()
{
    // The flag set at construction decides, not whether a manager exists now: a listed receiver
    // that outlives the manager does nothing here, and it must not take the Forget path meant for
    // unlisted ones.
    if (!m_listed) C_TStateOwnedHybrids::Forget(this);
    else if (C_TEventManager* events = OlkEventReceiver::Events()) events->RemoveReceiver(this);
}

// Being noexcept, a null from OLK::Malloc makes the new expression yield null without running the
// constructor, instead of throwing.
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
    // One call per delivery of the event list; "name" is the receiving script method.
#define TDELIVER_Item(type, name) false
// Answers false without a call, the same result as a type that has no case at all.
#define TDELIVER_None(type, name) false
// Uses the event type's own identifier as the method to call, so a list entry with this delivery
// needs a member of exactly that name. The entry's "name" is not used here; the string inside the
// member picks the script method.
#define TDELIVER_Hook(type, name) type()
// Also ignores the entry's "name": StylusDetect holds the script method's name itself.
#define TDELIVER_Stylus(type, name) StylusDetect(e.m_text, e.m_flag)
    // The wheel: only with its one step; without it nothing is called and the event counts
    // as taken.
#define TDELIVER_Wheel(type, name) \
    e.m_values.size() != 1 || CallScriptEvent(name, float(e.m_values.first()), float(e.m_x), float(e.m_y))
// The order of the arguments is what the script method sees: value, text, flag.
#define TDELIVER_Key(type, name) CallScriptEvent(name, e.m_value, e.m_text, e.m_flag)
// From here down the macro's name spells the arguments in order, a second one of a kind coming
// from the field ending in 2: UserUser passes m_userId, then m_userId2, both as hexadecimal text.
#define TDELIVER_User(type, name) CallScriptEvent(name, UserText(e.m_userId))
#define TDELIVER_UserValue(type, name) CallScriptEvent(name, UserText(e.m_userId), e.m_value)
#define TDELIVER_UserUser(type, name) CallScriptEvent(name, UserText(e.m_userId), UserText(e.m_userId2))
#define TDELIVER_Text(type, name) CallScriptEvent(name, e.m_text)
#define TDELIVER_TextValueText(type, name) CallScriptEvent(name, e.m_text, e.m_value, e.m_text2)
#define TDELIVER_Value(type, name) CallScriptEvent(name, e.m_value)
#define TDELIVER_ValueValue(type, name) CallScriptEvent(name, e.m_value, e.m_value2)
#define TDELIVER_ValueUser(type, name) CallScriptEvent(name, e.m_value, UserText(e.m_userId))
#define TDELIVER_ValueFlag(type, name) CallScriptEvent(name, e.m_value, e.m_flag)
#define TDELIVER_ValueValueText(type, name) CallScriptEvent(name, e.m_value, e.m_value2, e.m_text)
#define TDELIVER_Flag(type, name) CallScriptEvent(name, e.m_flag)
#define TDELIVER_FlagFlag(type, name) CallScriptEvent(name, e.m_flag, e.m_flag2)
#define TDELIVER_FlagUser(type, name) CallScriptEvent(name, e.m_flag, UserText(e.m_userId))
#define TDELIVER_FlagPoint(type, name) CallScriptEvent(name, e.m_flag, float(e.m_x), float(e.m_y))
// The three numbers are the separate fields m_value to m_value3, not the m_values list that the
// wheel reads.
#define TDELIVER_FlagValues(type, name) CallScriptEvent(name, e.m_flag, e.m_value, e.m_value2, e.m_value3)
// Pastes the entry's delivery word onto TDELIVER_, so a new word in the list needs its macro here
// to compile. An entry with ValueUser, for example, returns CallScriptEvent(name, m_value,
// hexadecimal m_userId). The code column is not used.
#define TDELIVER_CASE(type, code, name, delivery) \
    case E::type: return TDELIVER_##delivery(type, name);
    switch (e.m_type) {
        TSCRIPT_EVENT_LIST(TDELIVER_CASE)
    default: return false;
    }
#undef TDELIVER_CASE
#undef TDELIVER_Item
#undef TDELIVER_None
#undef TDELIVER_Hook
#undef TDELIVER_Stylus
#undef TDELIVER_Wheel
#undef TDELIVER_Key
#undef TDELIVER_User
#undef TDELIVER_UserValue
#undef TDELIVER_UserUser
#undef TDELIVER_Text
#undef TDELIVER_TextValueText
#undef TDELIVER_Value
#undef TDELIVER_ValueValue
#undef TDELIVER_ValueUser
#undef TDELIVER_ValueFlag
#undef TDELIVER_ValueValueText
#undef TDELIVER_Flag
#undef TDELIVER_FlagFlag
#undef TDELIVER_FlagUser
#undef TDELIVER_FlagPoint
#undef TDELIVER_FlagValues
}
