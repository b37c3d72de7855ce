#pragma once
// Makes a bitmap stream's stand-in report that it runs, or the area it captures, as a
// started screen share would.
#include "c_tbitmapstream.h"

class C_TBitmapStreamProbe
{
public:
    static void SetRunning(C_TBitmapStream& stream, bool running) { stream.m_running = running; }
    static void SetRect(C_TBitmapStream& stream, const QRect& rect) { stream.m_captureRect = rect; }
};
