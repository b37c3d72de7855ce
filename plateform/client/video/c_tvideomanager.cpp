/*
 * Hands out capture devices by kind and looks up the configured source type. GetDevice asks
 * HasDevice before it touches the map, then creates the device on the first request and keeps it
 * for later ones. The stop, enable and refresh calls are recorded and do not reach the devices in
 * the map.
 */
#include "c_tvideomanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "c_tvideocapturedevice.h"

#include <QList>

namespace {
constexpr int kDefaultDeviceType = 5;
}

C_TVideoManager::~C_TVideoManager()
{
    TSTANDIN(QStringLiteral("C_TVideoManager::~C_TVideoManager"));
}

bool C_TVideoManager::HasDevice(int kind) const
{
    TSTANDIN(QStringLiteral("C_TVideoManager::HasDevice(%1)").arg(kind));
    // The answer is a list of kinds: if it holds only 10, kind 10 has a device and kind 12 has
    // none.
    return C_TArmedAnswers::Answer<QList<int>>("C_TVideoManager::HasDevice", {}).contains(kind);
}

I_TVideoCaptureDevice* C_TVideoManager::GetDevice(int kind)
{
    // This is asked on every call, so a kind no longer listed gives null although its device stays
    // in m_devices.
    if (!HasDevice(kind)) return nullptr;
    std::unique_ptr<I_TVideoCaptureDevice>& device = m_devices[kind];
    if (!device) device = std::make_unique<C_TVideoCaptureDevice>(kind);
    return device.get();
}

void C_TVideoManager::StopAll()
{
    TSTANDIN(QStringLiteral("C_TVideoManager::StopAll"));
}

void C_TVideoManager::EnableWebcam(bool on)
{
    TSTANDIN(QStringLiteral("C_TVideoManager::EnableWebcam(%1)").arg(C_TCallTrace::Bool(on)));
}

void C_TVideoManager::StopDevice(int kind)
{
    TSTANDIN(QStringLiteral("C_TVideoManager::StopDevice(%1)").arg(kind));
}

int C_TVideoManager::GetConfDeviceType(int kind)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return kDefaultDeviceType;
    bool ok = false;
    // Kind 10 reads "Video_Type10": the text "3" gives 3, while empty text or "abc" clears ok and
    // gives the default.
    const int type = main->GetConfString(QStringLiteral("Video_Type") + QString::number(kind)).toInt(&ok);
    return ok ? type : kDefaultDeviceType;
}

void C_TVideoManager::SetVideoSourceDevice(int kind, const QString& device)
{
    TSTANDIN(QStringLiteral("C_TVideoManager::SetVideoSourceDevice(%1,%2)").arg(kind).arg(device));
}

void C_TVideoManager::RefreshRenders()
{
    TSTANDIN(QStringLiteral("C_TVideoManager::RefreshRenders"));
}

void C_TVideoManager::CreateMyWebcamResId()
{
    TSTANDIN(QStringLiteral("C_TVideoManager::CreateMyWebcamResId"));
}

void C_TVideoManager::ClearPendingItems()
{
    TSTANDIN(QStringLiteral("C_TVideoManager::ClearPendingItems"));
}
