#pragma once
#include "i_tvideocapturedevice.h"

#include <QtGlobal>

// A capture device of the video manager. The body is a stand-in until video is built: it
// captures nothing, so it is never capturing and its capture size is 0 x 0; its calls are
// traced.
class C_TVideoCaptureDevice : public I_TVideoCaptureDevice
{
    friend class C_TVideoCaptureDeviceProbe;

public:
    Q_DISABLE_COPY(C_TVideoCaptureDevice)
    explicit C_TVideoCaptureDevice(int kind) : m_kind(kind) {}
    ~C_TVideoCaptureDevice() override = default;

    // Records "C_TVideoCaptureDevice::StartCapture(<kind>,<resource id>,<width>,<height>)".
    void StartCapture(quint32 resourceId, int width, int height) override;
    // Records "C_TVideoCaptureDevice::StopCapture(<kind>)".
    void StopCapture() override;
    bool IsCapturing() const override;
    int GetCaptureWidth() const override;
    int GetCaptureHeight() const override;
    // Records "C_TVideoCaptureDevice::ShowSettingsDialog(<kind>,<x>,<y>,<width>,<height>)".
    void ShowSettingsDialog(int x, int y, int width, int height) override;
    void ScheduleKeyFrame(int frames) override;
    int GetKind() const { return m_kind; }

private:
    const int m_kind;
    bool m_capturing = false;
    int m_captureWidth = 0;
    int m_captureHeight = 0;
};
