// The media controls of the controller: the registry of the widgets that show video, the
// microphone and speaker mutes, the webcam and screen-share switches and the
// video-conference mode.
#include "c_tmain.h"
#include "tconfoptions.h"

#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbitmapstream.h"
#include "c_tbitmapstreammanager.h"
#include "c_tcalltrace.h"
#include "c_teventmanager.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "c_tvideomanager.h"
#include "i_tvideocapturedevice.h"
#include "i_tvideorender.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"

#include <QImage>

namespace {

// The user of a room slot: 0 for an empty slot or no room, all ones past the last slot.
quint64 MediaUserOfSlot(const C_TRoom* room, int userSlot)
{
    if (!room) return 0;
    bool ok = false;
    const quint64 id = room->GetUserID(userSlot).toULongLong(&ok, 16);
    return ok ? id : 0;
}

// The user's last webcam picture from the disk cache, when there is one that decodes.
void ShowCachedWebcamPicture(I_TVideoRender* render, quint64 userId)
{
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    if (!render || !cache) return;
    const QString name = cache->GetWebcamFile(userId);
    if (name.isEmpty()) return;
    QImage picture;
    if (picture.load(C_TMirelCache::GetCacheFolder() + name)) render->SetDefaultImage(picture);
}

}  // namespace

// ---- render registry ---------------------------------------------------------------------

void C_TMain::SetVideoRender(int userSlot, I_TVideoRender* render)
{
    m_videoRenders.insert(userSlot, render);
    ShowCachedWebcamPicture(render, MediaUserOfSlot(m_room, userSlot));
    if (m_videoManager) m_videoManager->RefreshRenders();
}

void C_TMain::SetMyVideoRender(I_TVideoRender* render)
{
    m_ownVideoRender = render;
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    ShowCachedWebcamPicture(render, backEnd ? backEnd->GetUserKeyValue() : 0);
    if (m_videoManager) m_videoManager->RefreshRenders();
}

void C_TMain::RemoveVideoRender(I_TVideoRender* render)
{
    for (auto it = m_videoRenders.begin(); it != m_videoRenders.end();)
        it = it.value() == render ? m_videoRenders.erase(it) : it + 1;
    if (m_ownVideoRender == render) m_ownVideoRender = nullptr;
    if (m_ownPreviewRender == render) m_ownPreviewRender = nullptr;
    if (m_previewVideoRender == render) m_previewVideoRender = nullptr;
    if (m_videoManager) m_videoManager->RefreshRenders();
}

I_TVideoRender* C_TMain::GetPreviewRender(int userSlot) const
{
    return userSlot == m_previewSlot ? m_previewVideoRender : nullptr;
}

void C_TMain::ForwardSnapshot()
{
    I_TVideoRender* render = m_ownVideoRender ? m_ownVideoRender : m_ownPreviewRender;
    if (render) render->OnSnapshot();
}

// ---- audio, webcam and screen share ------------------------------------------------------

void C_TMain::UpdateAudioMute(bool inTable)
{
    if (!m_audioManager || !m_audioManager->HasEngine()) return;
    const bool micMuted = !inTable || GetConfOption(TConfOption::MICRO_ENABLE) != 1;
    const bool speakerMuted = !inTable || GetConfOption(TConfOption::SOUND_ENABLE) != 1;
    emit m_audioManager->S_MuteMicro(micMuted);
    emit m_audioManager->S_MuteSpeaker(speakerMuted);
}

void C_TMain::EnableWebcam(bool on, int resourceId, int width, int height)
{
    // The switch the options, the room and the bandwidth regulation ask for.
    TTRACE(QStringLiteral("C_TMain::EnableWebcam(%1,%2,%3,%4)")
               .arg(C_TCallTrace::Bool(on))
               .arg(resourceId)
               .arg(width)
               .arg(height));
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    if (bandwidth && bandwidth->IsWebcamBlocked()) on = false;
    I_TVideoCaptureDevice* webcam = m_videoManager ? m_videoManager->GetDevice(I_TVideoCaptureDevice::kOwnWebcam) : nullptr;
    if (!webcam) return;
    if (!on) {
        webcam->StopCapture();
        return;
    }
    // The size travels as two signed 16-bit numbers; a negative one asks for the device's own.
    qint16 w = static_cast<qint16>(width);
    qint16 h = static_cast<qint16>(height);
    if (w < 0 || h < 0) w = h = 0;
    webcam->StartCapture(static_cast<quint32>(resourceId), w, h);
}

void C_TMain::SetScreenShare(int state, bool notify)
{
    if (m_bitmapStreamManager) {
        if (C_TBitmapStream* stream = m_bitmapStreamManager->GetBitmapStream(C_TBitmapStream::kScreenShare))
            stream->SetState(state);
    }
    if (state > 0 || !notify || !m_eventManager) return;
    TEvent event(TScriptEvent::AppShareStatus);
    event.m_value = state == 0 ? 1 : 2;
    m_eventManager->PostEvent(event);
}

// ---- video-conference mode ---------------------------------------------------------------

void C_TMain::SetVisioMode()
{
    SendToGUI(TGuiMessage::CORE_VISIO_MODE, 5, QString());
    m_visioMode = true;
    // Straight into the store, unsaved: SetConfOption would switch the devices again and send
    // its own messages.
    const auto store = [this](int option, const char* value) {
        SetConfString(MakeConfKey(option), QString::fromLatin1(value));
    };
    store(TConfOption::START_SESSION_MIC, "2");
    store(TConfOption::START_SESSION_CAM, "2");

    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    const bool audio = m_audioManager && m_audioManager->HasEngine();

    // The microphone: one the regulation blocks is only remembered for later.
    if (m_tableRunning && bandwidth && bandwidth->IsMicroBlocked()) {
        store(TConfOption::SAVED_MICRO, "1");
    } else {
        if (m_tableRunning && audio) emit m_audioManager->S_MuteMicro(false);
        store(TConfOption::MICRO_ENABLE, "1");
        SendToGUI(TGuiMessage::CORE_MEDIA_OPTION_CHANGED, 0, QString());
    }

    if (m_tableRunning && audio) emit m_audioManager->S_MuteSpeaker(false);
    store(TConfOption::SOUND_ENABLE, "1");
    SendToGUI(TGuiMessage::CORE_MEDIA_OPTION_CHANGED, 0, QString());

    // The webcam, the same way.
    if (m_tableRunning && bandwidth && bandwidth->IsWebcamBlocked()) {
        store(TConfOption::SAVED_WEBCAM, "1");
    } else {
        if (m_tableRunning && m_videoManager) EnableWebcam(true, 0, 0, 0);
        store(TConfOption::WEBCAM_ENABLE, "1");
        SendToGUI(TGuiMessage::CORE_MEDIA_OPTION_CHANGED, 0, QString());
    }
}
