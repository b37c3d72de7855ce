#pragma once
#include <QtGlobal>

// What the main window does with a picture the core hands it (I_TAdminGUI::SaveScreenshot).
namespace TScreenshotAction {

enum Code : qint32 {
    GUIACTION_SCREENSHOT = 53,  // shown for confirmation before it goes on the table
    GUIACTION_SAVE_IMAGE = 55,  // saved as an image file of the day's export folder, which opens
};

}  // namespace TScreenshotAction
