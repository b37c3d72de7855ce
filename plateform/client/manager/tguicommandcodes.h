#pragma once
#include <QtGlobal>

// Codes of the GUI commands: the first two bytes (little-endian) of a command that the
// window queues for the core (C_TMain::QueueGUICommand). Named after what the core does;
// a code that is not listed here is taken off the queue and ignored.
namespace TGuiCommand {

enum Code : quint16 {
    GUI_EXIT = 0,                     // orderly exit
    GUI_SEND_CONF = 1,                // the stored settings back to the window
    GUI_LOGIN = 5,                    // e-mail, password, remember
    GUI_CREATE_ACCOUNT = 6,           // the eight account fields
    GUI_LOAD_MAIN_PACKAGE = 10,       // back to the home package
    GUI_REJOIN_ROOM = 13,             // room reference, password (not used)
    GUI_ALLOW_USER = 19,              // user id, answer: may that user enter
    GUI_SEND_LOG = 22,                // comment: a manual log upload
    GUI_APPLY_SETTINGS = 24,          // volumes, start and notification options
    GUI_APPLY_PROXY = 25,             // proxy record and room-server port
    GUI_SEND_FEEDBACK = 26,           // rating, suggestion
    GUI_RESET_PASSWORD = 27,          // e-mail
    GUI_RESEND_CONFIRMATION = 28,     // the account confirmation mail again
    GUI_ADD_CONTACT = 29,             // e-mail
    GUI_ACCEPT_INVITATION = 30,       // e-mail
    GUI_SET_CONTACT_PSEUDO = 33,      // pseudo, e-mail
    GUI_UPDATE_ACCOUNT = 35,          // the five account texts
    GUI_REMOVE_CONTACT = 36,          // e-mail
    GUI_INVITE = 39,                  // e-mail, message
    GUI_RESET_NETWORK = 51,           // check the network again
    GUI_TAKE_SCREENSHOT = 53,         // the confirmed screenshot onto the table
    GUI_PROJECTOR_UPDATE = 56,        // x, y, shown
    GUI_CRASH_ANSWER = 61,            // send: upload or delete the crash dump found
    GUI_START_AUDIO_TEST = 64,        // the settings page's audio test
    GUI_STOP_AUDIO_TEST = 65,         // its end
    GUI_SHOW_CHAT = 72,               // set, id: passed straight back to the window
    GUI_VIRTUAL_KEYBOARD_TEXT = 76,   // text
    GUI_CLOSE_VIRTUAL_KEYBOARD = 78,  // no fields
    GUI_SAVE_AND_EXPORT = 79,         // save, export
    GUI_ROOM_PASSWORD = 90,           // the UTF-8 password the user typed
};

}  // namespace TGuiCommand
