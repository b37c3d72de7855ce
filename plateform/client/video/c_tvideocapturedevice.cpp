/*
 * Records capture requests with the device's kind and their arguments, and answers queries from
 * members these methods leave unchanged. StartCapture does not store the requested size, so later
 * width and height queries do not reflect it.
 */
#include "c_tvideocapturedevice.h"

#include "c_tcalltrace.h"

#include <QList>
#include <QSize>

void C_TVideoCaptureDevice::StartCapture(quint32 resourceId, int width, int height)
{
    // Each arg() fills the lowest-numbered marker left, so the calls must keep this order: on kind
    // 10, StartCapture(7, 640, 480) gives "(10,7,640,480)".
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

bool C_TVideoCaptureDevice::IsCapturing() const
{
    TSTANDIN(QStringLiteral("C_TVideoCaptureDevice::IsCapturing(%1)").arg(m_kind));
    return m_capturing;
}

int C_TVideoCaptureDevice::GetCaptureWidth() const
{
    TSTANDIN(QStringLiteral("C_TVideoCaptureDevice::GetCaptureWidth(%1)").arg(m_kind));
    // The stored width counts only while m_capturing is set: with 640 stored and m_capturing
    // false, the result is 0.
    return m_capturing ? m_captureWidth : 0;
}

int C_TVideoCaptureDevice::GetCaptureHeight() const
{
    TSTANDIN(QStringLiteral("C_TVideoCaptureDevice::GetCaptureHeight(%1)").arg(m_kind));
    return m_capturing ? m_captureHeight : 0;
}

void C_TVideoCaptureDevice::ShowSettingsDialog(int x, int y, int width, int height)
{
    TSTANDIN(QStringLiteral("C_TVideoCaptureDevice::ShowSettingsDialog(%1,%2,%3,%4,%5)")
                 .arg(m_kind)
                 .arg(x)
                 .arg(y)
                 .arg(width)
                 .arg(height));
}
