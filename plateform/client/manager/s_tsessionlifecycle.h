#pragma once
#include <QString>

// The controller's session-lifecycle state that nothing reads yet: flags and texts that the
// table's start, end and video-conference switch keep, for the room and media steps still
// to come. Each field says who sets it and who reads it today; all are GUI thread only.
struct S_TSessionLifecycle
{
    bool m_flag1 = true;    // set by nobody after construction; read by nobody yet
    bool m_flag2 = false;   // cleared by C_TMain::LoadMainPackage when the home is shown; read by nobody yet
    bool m_flag3 = true;    // set by nobody after construction; read by nobody yet
    bool m_flag4 = true;    // set again by C_TMain::Reset at a table's end; read by nobody yet
    QString m_text1;        // cleared by C_TMain::Reset; set and read by nobody yet
    QString m_text2;        // cleared by C_TMain::Reset; set and read by nobody yet
    QString m_text3;        // cleared by C_TMain::Reset with the export texts; set and read by nobody yet
    bool m_visioFlag1 = false;  // set and read by nobody yet
    bool m_visioDevice = false;  // the core runs as a video-conference device; nothing sets it yet; read by C_TMain::IsVisioDevice
    bool m_visioFlag2 = false;  // to be set by the switch to the video-conference mode (not built); read by nobody
};
