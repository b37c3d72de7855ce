#pragma once

// The codes that outside content (drops, conversions, the plug-in interface's open request)
// hands to the scripts' TSessionError (C_TLUABridge::SessionError).
namespace TSessionErrorCode {

enum Value : int {
    kTooLarge = 21,           // a file or a document over its limit
    kConversionFailed = 22,   // a document that could not be measured or converted
    kOfficeExit24 = 24,       // the office converter's own exit codes
    kOfficeExit25 = 25,
    kCameraSynch = 26,        // refused while the view follows another user's camera
    kNotSeated = 27,          // refused while the local user stands in the common zone of named zones
};

}  // namespace TSessionErrorCode
