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
    // The device's integer setting of slot 10: the frames until the next key frame.
    virtual void ScheduleKeyFrame(int frames) = 0;
};
