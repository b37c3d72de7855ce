#pragma once
// What tests reach of a timed message box: its one-second timer, so that a test delivers the
// ticks itself instead of waiting for them.
#include "c_ttimedmessagebox.h"

#include <QCoreApplication>
#include <QTimerEvent>

class C_TTimedMessageBoxProbe
{
public:
    static int TimerId(const C_TTimedMessageBox& box) { return box.m_timerId; }
    // One tick of the box's timer; false when the box has no timer running.
    static bool Tick(C_TTimedMessageBox& box)
    {
        if (!box.m_timerId) return false;
        QTimerEvent tick(box.m_timerId);
        QCoreApplication::sendEvent(&box, &tick);
        return true;
    }
};
