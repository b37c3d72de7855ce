#pragma once
#include <QtGlobal>

// A capture device of the video manager (the webcam is kind 10).
class I_TVideoCaptureDevice
{
public:
    // Device kinds of the video manager.
    enum T_Kind : int {
        kOwnWebcam = 10,  // the local user's webcam
    };

    virtual ~I_TVideoCaptureDevice() = default;
    // Opens the camera and starts the stream of that resource id; a size of 0 x 0 is the
    // camera's own.
    virtual void StartCapture(quint32 resourceId, int width, int height) = 0;
    virtual void StopCapture() = 0;
    // Whether the device captures now, and the size it captures at.
    virtual bool IsCapturing() const = 0;
    virtual int GetCaptureWidth() const = 0;
    virtual int GetCaptureHeight() const = 0;
    // The device's own settings dialog, placed at that rectangle.
    virtual void ShowSettingsDialog(int x, int y, int width, int height) = 0;
    // The device's integer setting of slot 10: the frames until the next key frame.
    virtual void ScheduleKeyFrame(int frames) = 0;
};
