#pragma once

// Types of the script events (TEvent::m_type): each named after the script method that
// receives it. A new type gets its name here, never a number at the call.
namespace TScriptEvent {

enum Type : int {
    // Item input events (the item's script object), made from pointer input.
    OnClick = 1,
    ClickSomewhere = 2,
    OnDrag = 3,
    OnDrop = 4,
    OnAttach = 5,
    OnFileDrop = 6,
    OnChildAdd = 7,
    OnChildRemove = 8,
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
    TouchEnter = 20,
    TouchLeave = 21,
    TouchMove = 22,
    TouchLongTouch = 23,
    GestureTap = 24,
    GestureTapAndHold = 25,
    GesturePan = 26,
    GesturePinch = 27,
    GestureSwipe = 28,
    // Item object events (the item's script object).
    OnCreate = 29,
    OnDelete = 30,
    OnAcquire = 31,
    OnAcquireRefused = 32,
    BeforeRelease = 33,
    OnReleased = 34,
    OnUpdate = 35,
    OnLock = 36,
    OnUnlock = 37,
    // Shared-file events (the file's script object).
    OnDownload = 38,
    OnUpload = 39,
    DownloadComplete = 40,
    OnRemoved = 41,
    OnReset = 42,
    // Global events (every event receiver).
    UserEnter = 44,
    UserDisconnect = 45,
    UserLeave = 46,
    UserChanged = 47,
    AckZoneChanged = 48,
    KickUser = 49,
    SessionDisconnect = 50,
    SessionLeave = 51,
    SessionEndByOwner = 52,
    SessionForceFollow = 53,
    SessionMediaGiven = 54,
    RoomOpened = 55,
    RoomSecrecy = 56,
    SourceConfigured = 57,
    SourceDisabled = 58,
    NotRecording = 59,
    MediaConfChanged = 60,
    AppShareStatus = 61,  // m_value: 1 the screen share stopped, 2 it failed
    AppMouseOver = 62,
    SetNetworkPbMessage = 63,
    SetUnsufficientBandwidth = 64,
    OnOnlineStatusChanged = 65,  // m_value: 1 with full network access, else 0
    OnLoginStatusChanged = 66,
    OnBOPluggedStatusChanged = 67,
    OnCreateAccount = 68,
    RequestResult = 69,  // a script's HTTP request ended: number, HTTP status, reply text
    ShowRightPanel = 70,
    ShowLeftPanel = 71,  // the main window: the contact server failed three times (m_flag)
    SettingsChanged = 72,
    ShowCreateAccount = 73,  // the main window: show the account creation (m_flag)
    ContactClicked = 74,
    SaveMeetingClicked = 75,
    WebcamClicked = 76,
    LeaveTableClicked = 77,
    SitTableClicked = 78,
    HideAll = 79,  // the main window hid its panels
    LanguageChanged = 80,
    TableClicked = 81,
    RoomClicked = 82,
    HelpClicked = 83,
    SetZoneOpen = 84,
    UserMenuEnded = 85,
    SetTableMagnetize = 86,
    CreateLinkRoom = 87,
    AppActivated = 88,
    KeyPress = 89,  // key, auto-repeat flag, text ("key_col " + a committed text)
    KeyUp = 90,
    StylusUp = 91,    // "StylusDetect", pen lifted (flag false)
    StylusDown = 92,  // "StylusDetect", pen put down (flag true)
    MouseWheel = 93,
    ChatPrivateReceive = 94,
    ChatRoomReceive = 95,
    ChatClicked = 96,
    SystemMessage = 97,
    ModeChanged = 98,
    MuteAll = 99,
    RatingCloseClicked = 100,
    RatingSendClicked = 101,
    OnHistoryChanged = 102,
    OnUndo = 103,
    OnRedo = 104,
    DialogBoxEvent = 105,  // a script message box closed: its id and the button pressed
    RoomCodeDialogBoxEvent = 106,
    FinishSaveMeeting = 107,
    ExcelChooseFileDialogBoxEvent = 108,
    LuaErrorEvent = 109,  // text: what failed (a missing custom resource: its name + " does not exist.")
    DllMessage = 110,
    // Past the last code.
    EndOfCodes = 111,
};

}  // namespace TScriptEvent
