#pragma once

// The scripts' codes of a dialog box: the buttons (flags a box may combine; the closed box's
// event names the one pressed) and the icons, as the DIALOGBOX_BUTTON_* constants give them.
namespace TScriptDialogBox {
enum Button : int {
    NO_BUTTON = 0,
    OK = 1,
    CANCEL = 2,
    YES = 4,
    NO = 8,
};
enum Icon : int {
    NO_ICON = 0,
    INFORMATION = 1,
    WARNING = 2,
    CRITICAL = 3,
    QUESTION = 4,
};
}  // namespace TScriptDialogBox
