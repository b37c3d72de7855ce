#include "c_tvideocapturedevice.h"

#include "c_tcalltrace.h"

void C_TVideoCaptureDevice::StartCapture(quint32 resourceId, int width, int height)
{
    TSTANDIN(QStringLiteral("C_TVideoCaptureDevice::StartCapture(%1,%2,%3,%4)")
                 .arg(m_kind)
                 .arg(resourceId)
                 .arg(width)
                 .arg(height));
}

void C_TVideoCaptureDevice::StopCapture()
{
    TSTANDIN(QStringLiteral("C_TVideoCaptureDevice::StopCapture(%1)").arg(m_kind));
}

void C_TVideoCaptureDevice::ScheduleKeyFrame(int frames)
{
    TSTANDIN(QStringLiteral("C_TVideoCaptureDevice::ScheduleKeyFrame(%1,%2)").arg(m_kind).arg(frames));
}
