/*
 * Drives a live picture source for a script, a capture device or a bitmap stream, and ties it to a
 * resource id that sprite streams can store. An InitializeFrom method records kind and source key,
 * then CreateStreamResource makes the resource and attaches it; Start needs that id and passes it
 * to the source. Device and BitmapStream each answer null for the other's kind, so a caller may
 * simply try both. Image streams also send the window messages about sharing and playing.
 */
#include "c_olkstream.h"

#include "c_tbitmapstream.h"
#include "c_tbitmapstreammanager.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_tstateownedconstructor.h"
#include "c_tvideomanager.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

namespace {
// The value of message 56 that starts the window's screen-sharing presentation.
constexpr int kScreenShareStarted = 50;
// Frames of a new stream resource, as the stream items give them.
constexpr int kStreamResourceValue = 12;
}  // namespace

C_OLKStream::C_OLKStream(quint32 id) : C_OLKResource(id)
{
    // Wrapping an existing resource takes over its kind only; the source key stays 0 until an
    // InitializeFrom method sets it.
    m_kind = C_OLKResource::GetType();
}

C_OLKStream::~C_OLKStream()
{
    // The destructor body runs before the members and the base go, so kind and source key can
    // still be read. Destroying a screen share thus also sends its end message and posts
    // AppShareStatus.
    Stop();
}

I_TVideoCaptureDevice* C_OLKStream::Device() const
{
    if (m_kind != I_TResource::TVideoStream) return nullptr;
    C_TMain* main = C_TMain::Get();
    C_TVideoManager* video = main ? main->GetVideoManager() : nullptr;
    return video ? video->GetDevice(m_source) : nullptr;
}

C_TBitmapStream* C_OLKStream::BitmapStream() const
{
    if (m_kind != I_TResource::TImageStream) return nullptr;
    C_TMain* main = C_TMain::Get();
    C_TBitmapStreamManager* streams = main ? main->GetBitmapStreamManager() : nullptr;
    return streams ? streams->GetBitmapStream(m_source) : nullptr;
}

bool C_OLKStream::CreateStreamResource(qint32 kind, const char* method)
{
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    // The empty name gives a fresh id and makes the stream a shared resource of the table.
    const quint32 id = resources ? resources->CreateResource(kind, I_TResource::TLocal, QString(), QString(), false,
                                                             false, kStreamResourceValue, 0)
                                 : 0;
    // Id 0 covers both a missing manager and a refused creation, and Attach is then not tried. For
    // source 3 the line reads "C_OLKStream::InitializeFromVideoDevice() Create ressource fail 3".
    if (!id || !Attach(id)) {
        TLOG_ERROR(QStringLiteral("C_OLKStream::%1() Create ressource fail %2").arg(QLatin1String(method)).arg(m_source));
        return false;
    }
    return true;
}

bool C_OLKStream::InitializeFromVideoDevice(int source)
{
    TASSERT_GUI_THREAD();
    m_kind = I_TResource::TVideoStream;
    m_source = source;
    C_TMain* main = C_TMain::Get();
    C_TVideoManager* video = main ? main->GetVideoManager() : nullptr;
    if (!video) return false;
    // The device may appear later: every call looks it up again.
    if (!video->GetDevice(source))
        TLOG_ERROR(QStringLiteral("C_OLKStream::InitializeFromVideoDevice() No device for source %1").arg(source));
    return CreateStreamResource(I_TResource::TVideoStream, "InitializeFromVideoDevice");
}

bool C_OLKStream::InitializeFromBitmapDevice(int source)
{
    TASSERT_GUI_THREAD();
    m_kind = I_TResource::TImageStream;
    m_source = source;
    C_TMain* main = C_TMain::Get();
    C_TBitmapStreamManager* streams = main ? main->GetBitmapStreamManager() : nullptr;
    if (!streams) return false;
    // A bitmap stream has to exist now, unlike a capture device, which may come later: without it
    // no resource is made.
    if (!streams->GetBitmapStream(source)) {
        TLOG_ERROR(QStringLiteral("C_OLKStream::InitializeFromBitmapDevice() No device for source %1").arg(source));
        return false;
    }
    return CreateStreamResource(I_TResource::TImageStream, "InitializeFromBitmapDevice");
}

bool C_OLKStream::InitializeFromAppSharing()
{
    return InitializeFromBitmapDevice(C_TBitmapStream::kScreenShare);
}

bool C_OLKStream::InitializeFromCustomDll()
{
    return InitializeFromBitmapDevice(C_TBitmapStream::kModule);
}

void C_OLKStream::OpenConfigureUI()
{
    // Both lookups test the kind, so at most one of these two lines opens something.
    if (I_TVideoCaptureDevice* device = Device()) device->ShowSettingsDialog(0, 0, 60, 60);
    if (C_TBitmapStream* stream = BitmapStream()) stream->Configure();
}

int C_OLKStream::GetWidth() const
{
    const I_TVideoCaptureDevice* device = Device();
    // With a set width of 320 and a device capturing at 640 the answer is 640, and 320 again after
    // Stop. An image stream has no device and gives the set width.
    return device && device->IsCapturing() ? device->GetCaptureWidth() : m_width;
}

int C_OLKStream::GetHeight() const
{
    const I_TVideoCaptureDevice* device = Device();
    return device && device->IsCapturing() ? device->GetCaptureHeight() : m_height;
}

void C_OLKStream::SendToWindow(int code, int value)
{
    if (C_TMain* main = C_TMain::Get()) main->SendToGUI(code, value, QString());
}

void C_OLKStream::Start()
{
    TASSERT_GUI_THREAD();
    const quint32 id = C_OLKResource::GetID();
    if (m_kind == I_TResource::TVideoStream) {
        // Without an attached resource the id is 0 and the device is not started. A size that was
        // never set goes to the device as 0 by 0.
        if (I_TVideoCaptureDevice* device = Device(); device && id) device->StartCapture(id, m_width, m_height);
    } else if (m_kind == I_TResource::TImageStream) {
        if (C_TBitmapStream* stream = BitmapStream(); stream && id) stream->Start(id);
        if (m_source == C_TBitmapStream::kScreenShare) SendToWindow(TGuiMessage::CORE_SCREEN_SHARE, kScreenShareStarted);
    }
}

void C_OLKStream::Stop()
{
    TASSERT_GUI_THREAD();
    if (m_kind == I_TResource::TVideoStream) {
        if (I_TVideoCaptureDevice* device = Device()) device->StopCapture();
    } else if (m_kind == I_TResource::TImageStream) {
        if (C_TBitmapStream* stream = BitmapStream()) stream->Stop();
        // The message and the event below concern the screen share alone, so another bitmap stream
        // is done once it is stopped.
        if (m_source != C_TBitmapStream::kScreenShare) return;
        SendToWindow(TGuiMessage::CORE_SCREEN_SHARE, 0);
        C_TMain* main = C_TMain::Get();
        if (C_TEventManager* events = main ? main->GetEventManager() : nullptr)
            events->PostEvent(TEvent(TScriptEvent::AppShareStatus));
    }
}

void C_OLKStream::Play()
{
    if (m_kind != I_TResource::TImageStream) return;
    // Play and Pause mirror each other: state 0 and message value 1 here, state -1 and value 0
    // there. The message goes out for an image stream of any source.
    if (C_TBitmapStream* stream = BitmapStream()) stream->SetState(0);
    SendToWindow(TGuiMessage::CORE_SCREEN_SHARE_PLAY, 1);
}

void C_OLKStream::Pause()
{
    if (m_kind != I_TResource::TImageStream) return;
    // A paused share is reported to the other users by the stream itself.
    if (C_TBitmapStream* stream = BitmapStream()) stream->SetState(-1);
    SendToWindow(TGuiMessage::CORE_SCREEN_SHARE_PLAY, 0);
}

bool C_OLKStream::IsPlaying() const
{
    // A source that cannot be found at the moment counts as not playing.
    if (const I_TVideoCaptureDevice* device = Device()) return device->IsCapturing();
    if (const C_TBitmapStream* stream = BitmapStream()) return stream->IsRunning();
    return false;
}

void C_OLKStream::RegisterScriptClass()
{
    // NoCopyNoDestroy keeps Lua's garbage collection from copying or deleting the stream behind a
    // script value. The first four rows are methods of the base class C_OLKResource.
    OLK::Class<C_OLKStream, OLK::Instance::NoCopyNoDestroy>("Stream")
        .constructor<quint32>()
        .set("GetID", &C_OLKResource::GetID)
        .set("SetID", &C_OLKResource::SetID)
        .set("GetType", &C_OLKResource::GetType)
        .set("GetLocation", &C_OLKResource::GetLocation)
        .set("InitializeFromVideoDevice", &C_OLKStream::InitializeFromVideoDevice)
        .set("InitializeFromBitmapDevice", &C_OLKStream::InitializeFromBitmapDevice)
        .set("InitializeFromAppSharing", &C_OLKStream::InitializeFromAppSharing)
        .set("InitializeFromCustomDll", &C_OLKStream::InitializeFromCustomDll)
        .set("OpenConfigureUI", &C_OLKStream::OpenConfigureUI)
        .set("GetWidth", &C_OLKStream::GetWidth)
        .set("GetHeight", &C_OLKStream::GetHeight)
        .set("SetWidth", &C_OLKStream::SetWidth)
        .set("SetHeight", &C_OLKStream::SetHeight)
        .set("Start", &C_OLKStream::Start)
        .set("Stop", &C_OLKStream::Stop)
        .set("Play", &C_OLKStream::Play)
        .set("Pause", &C_OLKStream::Pause)
        .set("IsPlaying", &C_OLKStream::IsPlaying);
    C_TStateOwnedConstructor<C_OLKStream, quint32>::Install();
}
