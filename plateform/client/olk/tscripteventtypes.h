#pragma once

// Types of the script events (TEvent::m_type): each named after the script method that
// receives it. A new type gets its name here, never a number at the call.
namespace TScriptEvent {

enum Type : int {
    // Item input events (the item's script object), made from pointer input.
    OnClick = 1,
    ClickSomewhere = 2,
    OnDrag = 3,
    MousePress = 9,
    MouseUp = 10,
    MouseDblClick = 11,
    MouseDblClickSomewhere = 12,
    MouseEnter = 13,
    MouseLeave = 14,
    MouseMove = 15,
    MouseLongTouch = 16,
    TouchPress = 17,
    TouchUp = 18,
    TouchDblTap = 19,
    TouchMove = 22,
    GestureTap = 24,
    GestureTapAndHold = 25,
    GesturePan = 26,
    GesturePinch = 27,
    GestureSwipe = 28,
    // Item object events (the item's script object).
    OnChildAdd = 7,
    OnChildRemove = 8,
    OnDelete = 30,
    OnAcquire = 31,
    OnAcquireRefused = 32,
    BeforeRelease = 33,
    OnReleased = 34,
    OnUpdate = 35,
    OnLock = 36,
    OnUnlock = 37,
    // Global events (every event receiver).
    UserEnter = 44,
    UserLeave = 46,
    UserChanged = 47,
    AckZoneChanged = 48,
    KickUser = 49,
    SessionForceFollow = 53,
    SessionMediaGiven = 54,
    RoomOpened = 55,
    RoomSecrecy = 56,
    SourceConfigured = 57,
    SourceDisabled = 58,
    AppShareStatus = 61,  // m_value: 1 the screen share stopped, 2 it failed
    SetNetworkPbMessage = 63,
    SetUnsufficientBandwidth = 64,
    OnOnlineStatusChanged = 65,  // m_value: 1 with full network access, else 0
    OnLoginStatusChanged = 66,
    OnBOPluggedStatusChanged = 67,
    RequestResult = 69,  // a script's HTTP request ended: number, HTTP status, reply text
    ShowLeftPanel = 71,      // the main window: the contact server failed three times (flag set)
    ShowCreateAccount = 73,  // the main window: show the account creation (flag 1)
    HideAll = 79,            // the main window hid its panels
    SetZoneOpen = 84,
    AppActivated = 88,
    KeyPress = 89,  // key, flag auto-repeat, text ("key_col " + a committed text)
    SystemMessage = 97,
    OnHistoryChanged = 102,
    OnUndo = 103,
    OnRedo = 104,
    DialogBoxEvent = 105,  // a script message box closed: its id and the button pressed
    LuaErrorEvent = 109,  // text: what failed (a missing custom resource: its name + " does not exist.")
};

}  // namespace TScriptEvent
