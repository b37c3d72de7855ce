#pragma once
#include "i_tvideocapturedevice.h"

#include <QString>

#include <map>
#include <memory>

// The video manager: capture devices by kind (the webcam is kind 10) and their renders. The
// body is a stand-in until video is built: in the program no device exists, and calls are
// traced.
class C_TVideoManager
{
public:
    Q_DISABLE_COPY(C_TVideoManager)
    C_TVideoManager() = default;
    ~C_TVideoManager();

    // Counted, not traced: it runs in every online step while a package runs.
    void Update() { ++m_updateCount; }
    int GetUpdateCount() const { return m_updateCount; }
    void StopAll();
    void EnableWebcam(bool on);
    // No device exists in the program; a test arms the kinds that do.
    bool HasDevice(int kind) const;
    // The capture device of a kind, owned by the manager; null when HasDevice says none.
    I_TVideoCaptureDevice* GetDevice(int kind);
    void StopDevice(int kind);
    // The capture source type of a kind, from "Video_Type" + kind; 5 when absent or not a number.
    int GetConfDeviceType(int kind);
    void SetVideoSourceDevice(int kind, const QString& device);
    void RefreshRenders();
    // Makes (or reuses) the resource id of the local webcam stream of the current room.
    void CreateMyWebcamResId();
    // Empties the list of pending items.
    void ClearPendingItems();

private:
    int m_updateCount = 0;
    std::map<int, std::unique_ptr<I_TVideoCaptureDevice>> m_devices;  // made on the first ask
};
