/*
 * Turns native pen contact into script events. Each message passes the system and library checks,
 * then the test for a running table, and only then is decoded by the helper library; pen down and
 * pen up are posted to the event manager, and other messages post nothing.
 */
#include "c_twindowsevent.h"

#include "c_teventmanager.h"
#include "c_thelperlibrary.h"
#include "c_tmain.h"
#include "tscripteventtypes.h"

C_TWindowsEvent::~C_TWindowsEvent() = default;

bool C_TWindowsEvent::nativeEventFilter(const QByteArray&, void* message, long*)
{
    if (!C_THelperLibrary::IsNewerThanWindows8()) return false;
    if (s_library == kNotAsked) s_library = C_THelperLibrary::HasPointerInfos() ? kPresent : kAbsent;
    if (s_library != kPresent) return false;

    // Most messages arrive without a table: the cheap test comes before asking the library.
    C_TMain* main = C_TMain::Get();
    if (!main || !main->IsTableRunning()) return false;
    quint32 code = 0;
    quint32 type = 0;
    quint32 pen = 0;
    qint32 x = 0;
    qint32 y = 0;
    if (!C_THelperLibrary::GetPointerInfos(message, &code, &type, &pen, &x, &y)) return false;
    C_TEventManager* events = main->GetEventManager();
    if (!events || type != kPointerTypePen) return false;
    if (code == kPointerDown) {
        TEvent down(TScriptEvent::StylusDown);
        down.m_flag = true;
        down.m_text = (pen & kPenFlagEraser) ? QStringLiteral("ERASER") : QStringLiteral("PEN");
        events->PostEvent(down);
    } else if (code == kPointerUp) {
        TEvent up(TScriptEvent::StylusUp);
        up.m_flag = false;
        // Up carries PEN even after an eraser contact, so a script that needs to tell them apart
        // must remember the text of the down event.
        up.m_text = QStringLiteral("PEN");
        events->PostEvent(up);
    }
    // The message always goes on to Qt.
    return false;
}
