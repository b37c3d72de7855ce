#pragma once

// A capture device of the video manager (the webcam is kind 10).
class I_TVideoCaptureDevice
{
public:
    // Device kinds of the video manager.
    enum T_Kind : int {
        kOwnWebcam = 10,  // the local user's webcam
    };

    virtual ~I_TVideoCaptureDevice() = default;
    virtual void StopCapture() = 0;
    // The device's integer setting of slot 10: the frames until the next key frame.
    virtual void ScheduleKeyFrame(int frames) = 0;
};
