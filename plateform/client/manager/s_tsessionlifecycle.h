#pragma once
#include <QString>

// The controller's session-lifecycle state: flags and texts that the table's start, end and
// video-conference switch keep. Each field says who sets it and who reads it; all are GUI
// thread only.
struct S_TSessionLifecycle
{
    // Meeting save allowed: turned off by the scripts' "DisableSaveMeeting"; read by the
    // window's save dialogs.
    bool m_saveMeetingAllowed = true;
    // Meeting export allowed: turned on by the scripts' "AllowExportMeeting", off again by
    // C_TMain::SetInAMeeting and C_TMain::LoadMainPackage.
    bool m_exportMeetingAllowed = false;
    bool m_flag3 = true;    // set by nobody after construction; read by nobody yet
    // Quit confirmation: turned off by the scripts' "NoQuitPopup", on again by C_TMain::Reset.
    bool m_quitPopup = true;
    // Full paths the scripts set for the meeting report; cleared by C_TMain::Reset (the front
    // page also by C_TMain::SetInAMeeting).
    QString m_reportFrontPage;
    QString m_reportHeader;
    QString m_text3;        // cleared by C_TMain::Reset with the export texts; set and read by nobody yet
    // The core is a video-conference device: nothing sets it yet; read with the visio mode.
    bool m_visioDevice = false;
    bool m_visioFlag2 = false;  // to be set by the switch to the video-conference mode (not built); read by nobody
};
