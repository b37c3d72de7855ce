#pragma once
#include <QString>
#include <QtGlobal>

// Codes of the core-to-GUI messages (C_TMain::SendToGUI and SendToGUIAsynch, I_TAdminGUI's
// MessageFromCore). Each code keeps the main window's name for it; the codes the window does
// not handle are named after what they report. A new code gets its name here, never a
// number at the call.
namespace TGuiMessage {

enum Code : qint32 {
    CORE_QUIT = 0,                   // the window quits
    CORE_CONF = 1,                   // the stored settings, the core's first message
    CORE_STARTED = 2,                // the core has started (value 0 plays the launch sound)
    CORE_USED_ELSEWHERE = 3,         // the account was opened on another machine
    CORE_NO_AUTOLOGIN = 4,           // no stored login or password
    CORE_LOGIN_RESULT = 5,           // value: the result; text: the account fields
    CORE_ACCOUNT_RESULT = 6,         // value: the account creation's result
    CORE_CONTACT_LIST = 8,           // text: count, then address and pseudo pairs
    CORE_CONTACT_SERVER = 9,         // value: the own contact server's state
    CORE_ASK_ROOM_LINK = 12,         // the window asks the user for a room link
    CORE_JOIN_RESULT = 13,           // value: 0 joined, else the join's failure code
    CORE_CONTACT_CONNECT_RESULT = 14, // value: the contact-server connection's result
    CORE_ROOM_ENTERED = 15,          // a table has started; text: the room's name
    CORE_ROOM_LEFT = 16,             // the table has been left
    CORE_PANEL_MODE = 17,            // value: the central page to show (TCentralPage)
    CORE_SHOW_TABLE_PAGE = 18,       // a script asked for the option view
    CORE_JOIN_REQUEST = 19,          // value: the user id asking to enter; text: the name
    CORE_QUIT_TABLE = 20,            // a logout or an exit waits for the table to be left
    CORE_TABLE_ENDED = 21,           // value: the end reason
    CORE_LOG_REPORT = 22,            // value: 0 a report was written, 1 sent
    CORE_SLOT_NAMES = 23,            // text: the user names of the slots, each followed by the separator
    CORE_THEME_AVAILABLE = 31,       // text: an installed theme
    CORE_MET_USER = 32,              // text: the contact text of a user met at the table
    CORE_CONTACT_PSEUDO = 33,        // text: e-mail and pseudo
    CORE_USER_MENU = 34,             // text: the room user's id in hexadecimal, whose menu to show
    CORE_ACCOUNT_UPDATED = 35,       // value: the account update's result
    CORE_CONTACT_REMOVED = 36,       // text: the e-mail
    CORE_CONTACT_ACTION = 38,        // text: user id in hexadecimal, ";", the action digit
    CORE_INVITE_UNREGISTERED = 39,   // text: an address without an account
    CORE_CONTACT_STATUS = 40,        // value: the status; text: the contact's e-mail
    CORE_CONTACT_ADDED = 41,         // text: e-mail and pseudo
    CORE_DOWNLOAD_PROGRESS = 43,     // text: attempt and ratio
    CORE_LOADING_PROGRESS = 44,      // value: the sign-in or join percent
    CORE_UPLOAD_PROGRESS = 45,       // value: uploading; text: the ratio
    CORE_CUSTO_RESULT = 46,          // value: error; text: the version reached
    CORE_UPGRADE_REQUIRED = 47,      // a new version must be installed
    CORE_NETWORK_STATE = 48,         // text: the five network flags
    CORE_MAINTENANCE = 49,           // value: 1 on, 0 over
    CORE_RESTART_NEEDED = 50,        // sent asynchronously
    CORE_MIC_LEVEL = 52,             // value: the microphone level, 0-100
    CORE_UNSUPPORTED_FILE = 54,      // text: the dropped file's path
    CORE_SCREEN_SHARE = 56,          // value: not 0 starts, 0 stops
    CORE_SCREEN_SHARE_PLAY = 57,     // value: 1 plays, 0 pauses
    CORE_PROXY_DETECTED = 58,        // text: host and port
    CORE_SAVE_SYNC_ERROR = 60,       // a saved table could not be synchronised
    CORE_CRASH_FOUND = 61,           // a crash of the previous run was found
    CORE_WHATS_NEW = 62,             // show the new version's changes
    CORE_VIDEO_CONF = 63,            // value: the capture kind
    CORE_LOAD_MEETING = 67,          // value: a save id
    CORE_RENAME_MEETING = 68,        // value: a save id; text: the name
    CORE_DELETE_MEETING = 69,        // value: a save id
    CORE_LOAD_CUSTOM_MEETING = 70,   // a save chosen by the user
    CORE_MEDIA_OPTION_CHANGED = 71,  // the microphone, speaker or webcam option changed
    CORE_SHOW_CHAT = 72,             // value 1 and a user id in hexadecimal, or 0
    CORE_LOGGED_OUT = 73,            // the login state was cleared
    CORE_PROGRESS = 74,              // text: done "#|:|~" total; value 0 saving, zone + 3 exporting
    CORE_VIRTUAL_KEYBOARD_CLOSED = 77,  // sent forced asynchronous; the window ignores it
    CORE_ASK_TO_SAVE = 79,           // the window asks whether to save the table
    CORE_PROXY_CREDENTIALS = 80,     // value: the proxy port; text: its host
    CORE_UNDO_REDO_STATE = 81,       // value: can-undo + 2 x can-redo
    CORE_VERSION_CHANGED = 82,       // the package or libraries version text changed
    CORE_REFRESH_CAMS = 83,          // a script asked to refresh the webcams
    CORE_MEDIA_PANEL_VISIBLE = 84,   // value 1: show the header panel (the window has none)
    CORE_ACTION_PANEL_VISIBLE = 85,  // value 1 or 0 from a script; the window takes no action
    CORE_CONNECT_STEP = 87,          // value: 2 waiting for the owner, 3 admitted
    CORE_TOGGLE_DEDOCK = 88,         // dock or undock the side parts
    CORE_VISIO_MODE = 89,            // switch to video-conference mode
    CORE_ROOM_PASSWORD = 90,         // the room asks for a password
    CORE_VIDEO_RECEIVE = 91,         // value 1: video receive switched on, or held off by the webcam shutdown
    CORE_LINK_FAILED = 93,           // value: the result code of a failed room-link creation
    CORE_ALREADY_IN_ROOM = 94,       // a link arrived while a table runs
    CORE_FILES_UNREADABLE = 95,      // the program's script files cannot be read
};

// The highest code the window's action stage takes; other codes end after the receiving stage.
constexpr qint32 kLastActionCode = 95;

// Joins the fields of a message's text.
inline const QString kFieldSeparator = QStringLiteral("#|:|~");

}  // namespace TGuiMessage
