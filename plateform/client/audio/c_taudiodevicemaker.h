#pragma once
#include <functional>

#include <api/scoped_refptr.h>

namespace webrtc {
class AudioDeviceModule;
}

// Where the engine gets its audio device module: one process-wide maker, set before the
// engine starts. Unset, it makes the platform's device layer.
class C_TAudioDeviceMaker
{
public:
    using Maker = std::function<rtc::scoped_refptr<webrtc::AudioDeviceModule>()>;

    // Null when no device module can be made (no sound server).
    static rtc::scoped_refptr<webrtc::AudioDeviceModule> Make();
    // An empty maker restores the platform's.
    static void Set(Maker maker);
};
