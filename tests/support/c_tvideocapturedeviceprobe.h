#pragma once
// Makes a capture device's stand-in report a capture at a size, as a started camera would.
#include "c_tvideocapturedevice.h"

#include <QSize>

class C_TVideoCaptureDeviceProbe
{
public:
    static void SetCapturing(C_TVideoCaptureDevice& device, bool capturing, QSize size = QSize())
    {
        device.m_capturing = capturing;
        device.m_captureWidth = size.width();
        device.m_captureHeight = size.height();
    }
};
