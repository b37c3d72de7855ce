#pragma once
#include <QtGlobal>

// The values that the core-to-GUI result messages carry (tguimessagecodes.h): the core sends
// them and the main window words them. A new value gets its name here, never a number at the
// call.

// CORE_LOGIN_RESULT: the sign-in's result.
namespace TLoginResult {
enum Code : qint32 {
    OK = 0,
    FAILED_AFTER_SIGN_IN = 2,  // a later step failed once the account was accepted
    INVALID_EMAIL = 101,
    PASSWORD_TOO_SHORT = 103,
    NO_NETWORK = 777,  // the network checks report no full access: offline
};
}  // namespace TLoginResult

// CORE_ACCOUNT_RESULT: the account creation's result.
namespace TAccountResult {
enum Code : qint32 {
    OK = 0,
    INVALID_EMAIL = 101,
    INVALID_PSEUDO = 102,
    WEAK_PASSWORD = 103,
    PASSWORDS_DIFFER = 104,
    EMAIL_IN_USE = 105,
    INVALID_PHONE = 107,
};
}  // namespace TAccountResult

// CORE_CONTACT_SERVER: the own contact server's state.
namespace TContactServerState {
enum Code : qint32 {
    DISCONNECTED = 0,
    CONNECTED = 1,
    UNREACHABLE = 2,       // too many failed attempts
    VERSION_DIFFERS = 3,   // no server of this client's version
};
}  // namespace TContactServerState

// The join refusals and the contact-server connection results: the connector's failures and
// the back end's result codes.
namespace TJoinResult {
enum Code : qint32 {
    OK = 0,
    NETWORK = 1,
    NO_PASSWORD = 5,  // the user gave no room password: nothing to show
    WRONG_PASSWORD = 103,
    SERVER_ERROR = 200,  // a refusal of another kind: the servers cannot be joined
    INVALID_NAME = 201,
    NOT_OPEN = 202,
    NO_SERVER = 203,
    VERSION_DIFFERS = 204,
    VERSION_DIFFERS_2 = 205,
    NOT_OPEN_2 = 206,
    OWNER_REFUSED = 207,
    NOT_OPEN_3 = 208,
    ROOM_FULL = 209,
    OWNER_BUSY = 210,
    UPDATE_FAILED = 211,
    NOT_ALLOWED = 213,
    PACKAGE_FAILED = 214,
    PACKAGE_CHANGED = 215,
    BANNED = 216,
    MAINTENANCE = 503,
};
}  // namespace TJoinResult

// CORE_PANEL_MODE and the window's central page stack (stackedWidgetTable): the page to show,
// by its index in the stack.
namespace TCentralPage {
enum Page : qint32 {
    EMPTY = 0,
    UPGRADE = 1,      // the application upgrade's progress
    CREATE_ROOM = 2,
    OFFLINE = 3,
    MAINTENANCE = 4,
    LOADING = 5,      // a join or a package load is under way
    TABLE = 6,        // the table view
    CLOSING = 7,      // a session is being closed
};
}  // namespace TCentralPage
