#include "c_taudiodevicemaker.h"

#include "tprocessmaker.h"

#include <modules/audio_device/include/audio_device.h>

namespace {
TProcessMaker<C_TAudioDeviceMaker::Maker>& DeviceModuleMaker()
{
    static TProcessMaker<C_TAudioDeviceMaker::Maker> maker;
    return maker;
}
}  // namespace

rtc::scoped_refptr<webrtc::AudioDeviceModule> C_TAudioDeviceMaker::Make()
{
    const Maker maker = DeviceModuleMaker().Get();
    if (maker) return maker();
    // The packaged WebRTC has no real device layer on Linux, and ours is not there yet: no
    // device module, so the engine runs without audio.
    return nullptr;
}

void C_TAudioDeviceMaker::Set(Maker maker)
{
    DeviceModuleMaker().Set(std::move(maker));
}
