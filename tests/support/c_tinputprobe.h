#pragma once
#include "c_tinput.h"
#include "c_twindowsevent.h"

// What tests set or read by hand in the input object where no Qt event gives the case: a
// pointer slot, the touch-seen flag, the last input time and the touch state.
class C_TInputProbe
{
public:
    // Slot 0 to 8 of the input object that exists.
    static S_TPointerSlot& Slot(int index) { return C_TInput::GetInstance()->Slot(index); }
    static void SetTouchSeen(bool seen) { C_TInput::GetInstance()->m_touchSeen = seen; }
    static qint64 LastInputTime() { return C_TInput::GetInstance()->m_lastInputTime.load(); }
    static bool TouchActive() { return C_TInput::GetInstance()->m_touchActive; }
    static bool InactivityCheck() { return C_TInput::GetInstance()->m_inactivityCheck; }
    static bool HasNativeFilter() { return C_TInput::GetInstance()->m_nativeFilter != nullptr; }
    // The native filter asks for the helper library again at its next message.
    static void ForgetHelperLibraryAnswer() { C_TWindowsEvent::s_library = C_TWindowsEvent::kNotAsked; }
};
