#pragma once
#include <iterator>

// Every script event type (TEvent::m_type), listed once: the type, its code, the name of the
// script method that receives it (the event manager's journal writes it too) and how an event
// receiver gets it. The enum, the names, the receiver's dispatch and the scripts' Event*
// constants are made from this list: a new type is one row here plus its behaviour, never a
// number at the call.
// Deliveries to an event receiver (C_OLKEventReceiver::DeliverEvent), by the event's fields:
//   Item: not for receivers (the item's or the file's own script object gets it); None: never
//   delivered; Hook: the receiver's method of the type's name; Stylus: StylusDetect(text, flag);
//   Wheel: (step, x, y), only with its one step; Key: (value, text, flag); User: (user id as
//   text); the others name their arguments in order: Text, Value, Value2 ... Flag, Point (x, y).
#define TSCRIPT_EVENT_LIST(X) \
    /* Item input events (the item's script object), made from pointer input. */ \
    X(OnClick, 1, "OnClick", Item) \
    X(ClickSomewhere, 2, "ClickSomewhere", Item) \
    X(OnDrag, 3, "OnDrag", Item) \
    X(OnDrop, 4, "OnDrop", Item) \
    X(OnAttach, 5, "OnAttach", Item) \
    X(OnFileDrop, 6, "OnFileDrop", Item) \
    X(OnChildAdd, 7, "OnChildAdd", Item) \
    X(OnChildRemove, 8, "OnChildRemove", Item) \
    X(MousePress, 9, "MousePress", Item) \
    X(MouseUp, 10, "MouseUp", Item) \
    X(MouseDblClick, 11, "MouseDblClick", Item) \
    X(MouseDblClickSomewhere, 12, "MouseDblClickSomewhere", Item) \
    X(MouseEnter, 13, "MouseEnter", Item) \
    X(MouseLeave, 14, "MouseLeave", Item) \
    X(MouseMove, 15, "MouseMove", Item) \
    X(MouseLongTouch, 16, "MouseLongTouch", Item) \
    X(TouchPress, 17, "TouchPress", Item) \
    X(TouchUp, 18, "TouchUp", Item) \
    X(TouchDblTap, 19, "TouchDblTap", Item) \
    X(TouchEnter, 20, "TouchEnter", Item) \
    X(TouchLeave, 21, "TouchLeave", Item) \
    X(TouchMove, 22, "TouchMove", Item) \
    X(TouchLongTouch, 23, "TouchLongTouch", Item) \
    X(GestureTap, 24, "GestureTap", Item) \
    X(GestureTapAndHold, 25, "GestureTapAndHold", Item) \
    X(GesturePan, 26, "GesturePan", Item) \
    X(GesturePinch, 27, "GesturePinch", Item) \
    X(GestureSwipe, 28, "GestureSwipe", Item) \
    /* Item object events (the item's script object). */ \
    X(OnCreate, 29, "OnCreate", Item) \
    X(OnDelete, 30, "OnDelete", Item) \
    X(OnAcquire, 31, "OnAcquire", Item) \
    X(OnAcquireRefused, 32, "OnAcquireRefused", Item) \
    X(BeforeRelease, 33, "BeforeRelease", Item) \
    X(OnReleased, 34, "OnReleased", Item) \
    X(OnUpdate, 35, "OnUpdate", Item) \
    X(OnLock, 36, "OnLock", Item) \
    X(OnUnlock, 37, "OnUnlock", Item) \
    /* Shared-file events (the file's script object). */ \
    X(OnDownload, 38, "OnDownload", Item) \
    X(OnUpload, 39, "OnUpload", Item) \
    X(DownloadComplete, 40, "DownloadComplete", Item) \
    X(OnRemoved, 41, "OnRemoved", Item) \
    X(OnReset, 42, "OnReset", Item) \
    /* Global events (every event receiver). */ \
    X(UserEnter, 44, "UserEnter", UserValue) \
    X(UserDisconnect, 45, "UserDisconnect", User) \
    X(UserLeave, 46, "UserLeave", User) \
    X(UserChanged, 47, "UserChanged", User) \
    X(AckZoneChanged, 48, "AckZoneChanged", Hook) \
    X(KickUser, 49, "KickUser", User) \
    X(SessionDisconnect, 50, "SessionDisconnect", Hook) \
    X(SessionLeave, 51, "SessionLeave", Hook) \
    X(SessionEndByOwner, 52, "SessionEndByOwner", Hook) \
    X(SessionForceFollow, 53, "SessionForceFollow", UserUser) \
    X(SessionMediaGiven, 54, "SessionMediaGiven", User) \
    X(RoomOpened, 55, "RoomOpened", Flag) \
    X(RoomSecrecy, 56, "RoomSecrecy", Value) \
    X(SourceConfigured, 57, "SourceConfigured", Value) \
    X(SourceDisabled, 58, "SourceDisabled", Value) \
    X(NotRecording, 59, "NotRecording", Flag) \
    X(MediaConfChanged, 60, "MediaConfChanged", Hook) \
    X(AppShareStatus, 61, "AppShareStatus", Value)  /* m_value: 1 the screen share stopped, 2 it failed */ \
    X(AppMouseOver, 62, "AppMouseOver", FlagPoint) \
    X(SetNetworkPbMessage, 63, "SetNetworkPbMessage", ValueValue) \
    X(SetUnsufficientBandwidth, 64, "SetUnsufficientBandwidth", FlagValues) \
    X(OnOnlineStatusChanged, 65, "OnOnlineStatusChanged", Value)  /* m_value: 1 with full network access, else 0 */ \
    X(OnLoginStatusChanged, 66, "OnLoginStatusChanged", Value) \
    X(OnBOPluggedStatusChanged, 67, "OnBOPluggedStatusChanged", Value) \
    X(OnCreateAccount, 68, "OnCreateAccount", None) \
    X(RequestResult, 69, "RequestResult", ValueValueText)  /* a script's HTTP request ended: number, HTTP status, reply text */ \
    X(ShowRightPanel, 70, "ShowRightPanel", Hook) \
    X(ShowLeftPanel, 71, "ShowLeftPanel", Flag)  /* the main window: the contact server failed three times (m_flag) */ \
    X(SettingsChanged, 72, "SettingsChanged", Flag) \
    X(ShowCreateAccount, 73, "ShowCreateAccount", Flag)  /* the main window: show the account creation (m_flag) */ \
    X(ContactClicked, 74, "ContactClicked", User) \
    X(SaveMeetingClicked, 75, "SaveMeetingClicked", Value) \
    X(WebcamClicked, 76, "WebcamClicked", User) \
    X(LeaveTableClicked, 77, "LeaveTableClicked", Hook) \
    X(SitTableClicked, 78, "SitTableClicked", ValueUser) \
    X(HideAll, 79, "HideAll", Hook)  /* the main window hid its panels */ \
    X(LanguageChanged, 80, "LanguageChanged", Hook) \
    X(TableClicked, 81, "TableClicked", Value) \
    X(RoomClicked, 82, "RoomClicked", Hook) \
    X(HelpClicked, 83, "HelpClicked", Hook) \
    X(SetZoneOpen, 84, "SetZoneOpen", ValueFlag) \
    X(UserMenuEnded, 85, "UserMenuEnded", Hook) \
    X(SetTableMagnetize, 86, "SetTableMagnetize", Flag) \
    X(CreateLinkRoom, 87, "CreateLinkRoom", Hook) \
    X(AppActivated, 88, "AppActivated", Hook) \
    X(KeyPress, 89, "KeyPress", Key)  /* key, auto-repeat flag, text ("key_col " + a committed text) */ \
    X(KeyUp, 90, "KeyUp", Key) \
    X(StylusUp, 91, "StylusDetect", Stylus)  /* "StylusDetect", pen lifted (flag false) */ \
    X(StylusDown, 92, "StylusDetect", Stylus)  /* "StylusDetect", pen put down (flag true) */ \
    X(MouseWheel, 93, "MouseWheel", Wheel) \
    X(ChatPrivateReceive, 94, "ChatPrivateReceive", Hook) \
    X(ChatRoomReceive, 95, "ChatRoomReceive", Hook) \
    X(ChatClicked, 96, "ChatClicked", FlagUser) \
    X(SystemMessage, 97, "SystemMessage", Text) \
    X(ModeChanged, 98, "ModeChanged", Value) \
    X(MuteAll, 99, "MuteAll", Flag) \
    X(RatingCloseClicked, 100, "RatingCloseClicked", Hook) \
    X(RatingSendClicked, 101, "RatingSendClicked", Hook) \
    X(OnHistoryChanged, 102, "OnHistoryChanged", FlagFlag) \
    X(OnUndo, 103, "OnUndo", Value) \
    X(OnRedo, 104, "OnRedo", Value) \
    X(DialogBoxEvent, 105, "DialogBoxEvent", ValueValue)  /* a script message box closed: its id and the button pressed */ \
    X(RoomCodeDialogBoxEvent, 106, "RoomCodeDialogBoxEvent", Hook) \
    X(FinishSaveMeeting, 107, "FinishSaveMeeting", Flag) \
    X(ExcelChooseFileDialogBoxEvent, 108, "ExcelChooseFileDialogBoxEvent", Text) \
    X(LuaErrorEvent, 109, "LuaErrorEvent", Text)  /* text: what failed (a missing custom resource: its name + " does not exist.") */ \
    X(DllMessage, 110, "DllMessage", TextValueText)

namespace TScriptEvent {

enum Type : int {
#define TSCRIPT_EVENT_ENUMERATOR(type, code, name, delivery) type = code,
    TSCRIPT_EVENT_LIST(TSCRIPT_EVENT_ENUMERATOR)
#undef TSCRIPT_EVENT_ENUMERATOR
    // Past the last code (the rows are in code order).
    EndOfCodes
};

struct S_TType
{
    Type m_type;
    const char* m_name;  // the receiving script method
};

inline constexpr S_TType kTypes[] = {
#define TSCRIPT_EVENT_ROW(type, code, name, delivery) {type, name},
    TSCRIPT_EVENT_LIST(TSCRIPT_EVENT_ROW)
#undef TSCRIPT_EVENT_ROW
};

inline constexpr int kCount = int(std::size(kTypes));

namespace Check {
constexpr bool Ascending()
{
    for (int i = 1; i < kCount; ++i)
        if (kTypes[i - 1].m_type >= kTypes[i].m_type) return false;
    return true;
}
static_assert(Ascending(), "one row per code, in code order");
}  // namespace Check

}  // namespace TScriptEvent
