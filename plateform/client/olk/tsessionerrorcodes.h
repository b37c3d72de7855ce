#pragma once
#include <QtGlobal>

// Codes the client hands to the scripts' TSessionError for outside content (drops, pastes,
// opened files and links, conversions). A new code gets its name here, never a number at the
// call.
namespace TSessionErrorCode {

enum Code : qint32 {
    TOO_LARGE = 21,          // a file under the drop point, a text file or a document too large
    CONVERSION_FAILED = 22,  // a conversion that ended with code 0 or below
    OFFICE_EXIT_4 = 24,      // the office converter exited with 4
    OFFICE_EXIT_OTHER = 25,  // any other positive exit code of the office converter
    CAMERA_SYNCHRONISED = 26,  // the local view's camera follows another user's
    NOT_SEATED = 27,         // the room has tables and the local user sits at none
};

}  // namespace TSessionErrorCode
