#include "c_taudiodevicemaker.h"

#include "c_tpulseaudiodevice.h"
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
    // The packaged WebRTC has no real device layer on Linux: ours, on a PulseAudio server.
    return C_TPulseAudioDevice::Create();
}

void C_TAudioDeviceMaker::Set(Maker maker)
{
    DeviceModuleMaker().Set(std::move(maker));
}
