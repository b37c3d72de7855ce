#include "c_olkuser.h"

#include "c_taudiomanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_tvideomanager.h"
#include "i_tserversmanager.h"
#include "tguithread.h"
#include "tlog.h"

namespace {
// Sets a field and the given mark when the value differs.
template <class T>
void OlkUserChange(T& field, const T& value, bool& mark)
{
    if (field == value) return;
    field = value;
    mark = true;
}
}  // namespace

void C_OLKUser::SetUserID(quint64 id)
{
    TASSERT_GUI_THREAD();
    m_id = id;
    m_idText = QString::number(id, 16);
}

bool C_OLKUser::IsMe() const
{
    I_TServersManager* servers = I_TServersManager::Get();
    return m_id == (servers ? servers->GetUserID() : 0);
}

QString C_OLKUser::GetParticipantText() const
{
    return m_name + QStringLiteral(" (") + m_contact + QStringLiteral(")");
}

void C_OLKUser::SetVideoZone(quint8 zone)
{
    TASSERT_GUI_THREAD();
    if (m_videoShowZone != zone || m_videoReceiveZone != zone) m_selfChanged = true;
    m_videoShowZone = zone;
    m_videoReceiveZone = zone;
}

quint8 C_OLKUser::GetVideoZone() const
{
    return m_videoShowZone == m_videoReceiveZone ? m_videoShowZone : 0;
}

void C_OLKUser::SetVideoShowZone(quint8 zone)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_videoShowZone, zone, m_selfChanged);
}

void C_OLKUser::SetVideoReceiveZone(quint8 zone)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_videoReceiveZone, zone, m_selfChanged);
}

void C_OLKUser::SetActionZone(quint8 zone)
{
    TASSERT_GUI_THREAD();
    if (zone == m_actionZone) return;
    m_selfChanged = true;
    TLOG1(QStringLiteral("C_OLKUser::SetActionZone > ") + QString::number(zone));
    m_actionZone = zone;
}

void C_OLKUser::SetMaster(bool on)
{
    TASSERT_GUI_THREAD();
    if (!on && m_owner) return;
    OlkUserChange(m_master, on, m_rightsChanged);
}

void C_OLKUser::SetAnimator(bool on)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_animator, on, m_selfChanged);
}

quint8 C_OLKUser::GetListeningZone(int position) const
{
    return position >= 1 && position <= 4 ? m_listenZones[position - 1] : 0;
}

void C_OLKUser::SetListeningZone(int position, quint8 zone)
{
    TASSERT_GUI_THREAD();
    if (position < 1 || position > 4) return;
    OlkUserChange(m_listenZones[position - 1], zone, m_selfChanged);
}

quint8 C_OLKUser::GetSpeakingZone(int position) const
{
    return position >= 1 && position <= 4 ? m_talkZones[position - 1] : 0;
}

void C_OLKUser::SetSpeakingZone(int position, quint8 zone)
{
    TASSERT_GUI_THREAD();
    if (position < 1 || position > 4) return;
    OlkUserChange(m_talkZones[position - 1], zone, m_selfChanged);
}

quint32 C_OLKUser::GetListeningZones() const
{
    quint32 word = 0;
    for (int i = 0; i < 4; ++i) word |= quint32(m_listenZones[i]) << (8 * i);
    return word;
}

quint32 C_OLKUser::GetSpeakingZones() const
{
    quint32 word = 0;
    for (int i = 0; i < 4; ++i) word |= quint32(m_talkZones[i]) << (8 * i);
    return word;
}

void C_OLKUser::SetWebcamID(qint32 id)
{
    TASSERT_GUI_THREAD();
    if (id == 0 && m_webcamId != 0) {
        C_TMain* main = C_TMain::Get();
        auto* resources = main ? main->GetResourceManager() : nullptr;
        if (C_TResourceStreamVideoProvider* videos = resources ? resources->GetVideoStreamProvider() : nullptr)
            videos->RemoveResource(static_cast<quint32>(m_webcamId));
    }
    OlkUserChange(m_webcamId, id, m_selfChanged);
}

void C_OLKUser::SetHandUp(bool up)
{
    TASSERT_GUI_THREAD();
    if (up == m_handUp) return;
    m_handUp = up;
    m_selfChanged = true;
    if (up)
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(QStringLiteral("SCRIPT_USAGE"), QStringLiteral("Hand up"));
}

namespace {
C_TAudioManager* OlkUserAudio()
{
    C_TMain* main = C_TMain::Get();
    C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
    return audio && audio->HasEngine() ? audio : nullptr;
}
}  // namespace

void C_OLKUser::SetMicEnabled(bool on)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_micEnabled, on, m_rightsChanged);
    if (IsMe())
        if (C_TAudioManager* audio = OlkUserAudio()) audio->SetAllowMic(on);
}

void C_OLKUser::SetSpeakerEnabled(bool on)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_speakerEnabled, on, m_rightsChanged);
    if (IsMe())
        if (C_TAudioManager* audio = OlkUserAudio()) audio->SetAllowSpeaker(on);
}

void C_OLKUser::SetWebcamEnabled(bool on)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_webcamEnabled, on, m_rightsChanged);
    if (!IsMe()) return;
    C_TMain* main = C_TMain::Get();
    if (C_TVideoManager* video = main ? main->GetVideoManager() : nullptr) video->EnableWebcam(on);
}

void C_OLKUser::SetChatEnabled(bool on)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_chatEnabled, on, m_rightsChanged);
}

void C_OLKUser::SetHandEnabled(bool on)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_handEnabled, on, m_rightsChanged);
}

void C_OLKUser::SetAvatarEnabled(bool on)
{
    TASSERT_GUI_THREAD();
    OlkUserChange(m_avatarEnabled, on, m_rightsChanged);
}

void C_OLKUser::ApplySpeaking(quint32 since)
{
    TASSERT_GUI_THREAD();
    m_speakingSince = since;
    m_speakingChanged = true;
}
