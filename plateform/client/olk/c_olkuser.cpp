/*
 * Keeps one participant's state as scripts and the room see it: rights, zones, webcam, raised hand
 * and speaking. Setters store a value and raise one of three marks, for the user's own state, for
 * rights or for speaking, so that changes can be told from repeats. Microphone, speaker and webcam
 * rights also act on the local devices when the user is the one at this machine. Speaking,
 * listening and giving the microphone consult the room, whose state comes before the user's own.
 * Most setters assert the GUI thread.
 */
#include "c_olkuser.h"

#include "c_taudiomanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tresourcemanager.h"
#include "c_tcontactpanel.h"
#include "c_teventmanager.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_troom.h"
#include "c_tvideomanager.h"
#include "i_tadmingui.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tdispatchmessage.h"
#include "slb.h"
#include "tchannels.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

namespace {
// Sets a field and the given mark when the value differs.
template <class T>
void OlkUserChange(T& field, const T& value, bool& mark)
{
    // Writing the value already held raises no mark, so repeated script calls do not count as
    // changes. The mark is only ever raised here, not lowered.
    if (field == value) return;
    field = value;
    mark = true;
}

C_TRoom* OlkUserRoom()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetRoom() : nullptr;
}

// The picture of a user's slot at base + slot, when the resource manager holds it. Slots
// outside the room name no user (and would overflow the sum).
int OlkUserPictureId(int slot, int base)
{
    if (slot < 0 || slot >= C_TRoom::kSlotCount) return 0;
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    const int id = base + slot;
    return resources && resources->HasResource(static_cast<quint32>(id)) ? id : 0;
}

// A picture's id is its base plus the slot: the user in slot 3 has the avatar at 13 and the webcam
// picture at 203.
constexpr int kOlkUserAvatarBase = 10;
constexpr int kOlkUserWebcamBase = 200;
}  // namespace

// The strings are the names scripts call and must stay as they are. GetID is bound to GetIDText,
// while C++ callers use the 64-bit number. GetMaster and GetAnimator are second names for IsMaster
// and IsAnimator.
void C_OLKUser::RegisterScriptClass()
{
    OLK::Class<C_OLKUser, OLK::Instance::NoCopy>("User")
        .constructor()
        .set("SetName", &C_OLKUser::SetName)
        .set("GetName", &C_OLKUser::GetName)
        .set("GetID", &C_OLKUser::GetIDText)
        .set("SetID", &C_OLKUser::SetID)
        .set("IsOwner", &C_OLKUser::IsOwner)
        .set("IsMaster", &C_OLKUser::IsMaster)
        .set("IsAnimator", &C_OLKUser::IsAnimator)
        .set("IsBot", &C_OLKUser::IsBot)
        .set("IsDevice", &C_OLKUser::IsDevice)
        .set("IsGuest", &C_OLKUser::IsGuest)
        .set("IsExternalGuest", &C_OLKUser::IsExternalGuest)
        .set("IsMe", &C_OLKUser::IsMe)
        .set("GetMaster", &C_OLKUser::IsMaster)
        .set("SetMaster", &C_OLKUser::SetMaster)
        .set("GetAnimator", &C_OLKUser::IsAnimator)
        .set("SetAnimator", &C_OLKUser::SetAnimator)
        .set("GetRights", &C_OLKUser::GetRights)
        .set("SetRights", &C_OLKUser::SetRights)
        .set("GetListeningZone", &C_OLKUser::GetListeningZone)
        .set("SetListeningZone", &C_OLKUser::SetListeningZone)
        .set("GetSpeakingZone", &C_OLKUser::GetSpeakingZone)
        .set("SetSpeakingZone", &C_OLKUser::SetSpeakingZone)
        .set("GetFollowingUId", &C_OLKUser::GetFollowingUId)
        .set("SetFollowingUId", &C_OLKUser::SetFollowingUId)
        .set("GetWebcamID", &C_OLKUser::GetWebcamID)
        .set("SetWebcamID", &C_OLKUser::SetWebcamID)
        .set("GetSlot", &C_OLKUser::GetSlot)
        .set("SetSlot", &C_OLKUser::SetSlot)
        .set("GetHandUp", &C_OLKUser::GetHandUp)
        .set("SetHandUp", &C_OLKUser::SetHandUp)
        .set("GetMicEnabled", &C_OLKUser::GetMicEnabled)
        .set("SetMicEnabled", &C_OLKUser::SetMicEnabled)
        .set("GeSpeakerEnabled", &C_OLKUser::GetSpeakerEnabled)
        .set("SetSpeakerEnabled", &C_OLKUser::SetSpeakerEnabled)
        .set("GetWebcamEnabled", &C_OLKUser::GetWebcamEnabled)
        .set("SetWebcamEnabled", &C_OLKUser::SetWebcamEnabled)
        .set("GetChatEnabled", &C_OLKUser::GetChatEnabled)
        .set("SetChatEnabled", &C_OLKUser::SetChatEnabled)
        .set("GetHandEnabled", &C_OLKUser::GetHandEnabled)
        .set("SetHandEnabled", &C_OLKUser::SetHandEnabled)
        .set("SetAvatarSHA", &C_OLKUser::SetAvatarSHA)
        .set("GetAvatarSHA", &C_OLKUser::GetAvatarSHA)
        .set("SetWebcamSHA", &C_OLKUser::SetWebcamSHA)
        .set("GetWebcamSHA", &C_OLKUser::GetWebcamSHA)
        .set("GetAvatarEnabled", &C_OLKUser::GetAvatarEnabled)
        .set("SetAvatarEnabled", &C_OLKUser::SetAvatarEnabled)
        .set("GetAvatarResID", &C_OLKUser::GetAvatarResID)
        .set("SetAvatarResID", &C_OLKUser::SetAvatarResID)
        .set("GetWebcamResID", &C_OLKUser::GetWebcamResID)
        .set("SetWebcamResID", &C_OLKUser::SetWebcamResID)
        .set("SetVideoZone", &C_OLKUser::SetVideoZone)
        .set("GetVideoZone", &C_OLKUser::GetVideoZone)
        .set("SetVideoShowZone", &C_OLKUser::SetVideoShowZone)
        .set("GetVideoShowZone", &C_OLKUser::GetVideoShowZone)
        .set("SetVideoReceiveZone", &C_OLKUser::SetVideoReceiveZone)
        .set("GetVideoReceiveZone", &C_OLKUser::GetVideoReceiveZone)
        .set("IsListening", &C_OLKUser::IsListening)
        .set("SetActionZone", &C_OLKUser::SetActionZone)
        .set("GetActionZone", &C_OLKUser::GetActionZone)
        .set("GetSpeaking", &C_OLKUser::GetSpeaking)
        .set("SetSpeaking", &C_OLKUser::SetSpeaking)
        .set("GiveMic", &C_OLKUser::GiveMic)
        .set("TchatWith", &C_OLKUser::TchatWith)
        .set("ShowMenu", &C_OLKUser::ShowMenu)
        .set("SendSystemMessage", &C_OLKUser::SendSystemMessage);
}

// Number and text are set together so they cannot drift apart. The text is lower-case hexadecimal
// without leading zeros: 255 gives "ff".
void C_OLKUser::SetUserID(quint64 id)
{
    TASSERT_GUI_THREAD();
    m_id = id;
    m_idText = QString::number(id, 16);
}

// Without a servers manager the comparison is with 0.
bool C_OLKUser::IsMe() const
{
    I_TServersManager* servers = I_TServersManager::Get();
    return m_id == (servers ? servers->GetUserID() : 0);
}

QString C_OLKUser::GetParticipantText() const
{
    return m_name + QStringLiteral(" (") + m_contact + QStringLiteral(")");
}

// Sets showing and receiving at once, with one mark when either of them differs.
void C_OLKUser::SetVideoZone(quint8 zone)
{
    TASSERT_GUI_THREAD();
    if (m_videoShowZone != zone || m_videoReceiveZone != zone) m_selfChanged = true;
    m_videoShowZone = zone;
    m_videoReceiveZone = zone;
}

// Gives a zone only when both directions agree: showing in 2 and receiving in 3 reads as 0, just
// as two zones of 0 do.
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
    // Leaves early so that the log line too is written only for a real change.
    if (zone == m_actionZone) return;
    m_selfChanged = true;
    TLOG1(QStringLiteral("C_OLKUser::SetActionZone > ") + QString::number(zone));
    m_actionZone = zone;
}

void C_OLKUser::SetMaster(bool on)
{
    TASSERT_GUI_THREAD();
    // The owner stays master: switching it off is ignored for them.
    if (!on && m_owner) return;
    OlkUserChange(m_master, on, m_rightsChanged);
}

void C_OLKUser::SetAnimator(bool on)
{
    TASSERT_GUI_THREAD();
    // Counts as a change of the user's own state, unlike SetMaster, which marks the rights.
    OlkUserChange(m_animator, on, m_selfChanged);
}

// Scripts count the four positions from 1. Outside 1 to 4 a read gives 0 and SetListeningZone
// changes nothing; the speaking zones follow the same rule.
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

// Packs the four zones into one word, position 1 in the lowest byte: zones 1, 2, 0, 0 give 0x0201,
// which is 513. The cast comes before the shift because a plain int would reach its sign bit when
// a zone of 128 or more moves up by 24.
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
    // Clearing the id also removes the webcam's stream resource. This must come before the
    // assignment, while m_webcamId still holds the old id.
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
    // Only raising the hand is reported as usage, not lowering it.
    if (up)
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(QStringLiteral("SCRIPT_USAGE"), QStringLiteral("Hand up"));
}

namespace {
// Null also when the audio manager has no engine, so callers need a single test before touching a
// device.
C_TAudioManager* OlkUserAudio()
{
    C_TMain* main = C_TMain::Get();
    C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
    return audio && audio->HasEngine() ? audio : nullptr;
}
}  // namespace

// The right is recorded for whichever user this is, but the microphone follows only when it is the
// local one. The audio manager is told even when the value did not change, as the call stands
// outside the change test.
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
    // For other users the right is only recorded; the local webcam must not follow it.
    if (!IsMe()) return;
    C_TMain* main = C_TMain::Get();
    if (C_TVideoManager* video = main ? main->GetVideoManager() : nullptr) video->EnableWebcam(on);
}

// Chat, hand and avatar rights are only recorded and marked; no device is switched by them.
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

// Takes over a start time decided elsewhere, with 0 for not speaking, and raises the mark without
// comparing.
void C_OLKUser::ApplySpeaking(quint32 since)
{
    TASSERT_GUI_THREAD();
    m_speakingSince = since;
    m_speakingChanged = true;
}

// For a user held by the room, true is passed to the room and false leaves its table as it is. Any
// other user keeps a time of their own here.
void C_OLKUser::SetSpeaking(bool speaking)
{
    TASSERT_GUI_THREAD();
    C_TRoom* room = OlkUserRoom();
    if (room && room->HoldsUser(this)) {
        // The room's table is what the media thread marks too: script and audio agree.
        if (speaking) room->MarkSpeaker(m_id);
        return;
    }
    const quint32 now = C_TRoom::SpeakingNow();
    if (speaking) {
        // Only the step from silent to speaking is a change; later calls just refresh the time.
        if (m_speakingSince == 0) m_speakingChanged = true;
        // 0 is reserved for not speaking, so a clock that reads 0 is stored as 1.
        m_speakingSince = now == 0 ? 1 : now;
    } else if (m_speakingSince != 0 && quint32(now - m_speakingSince) > C_TRoom::kSpeakingHoldMs) {
        // Speaking ends only once the last refresh is older than the hold time, so short pauses do
        // not end it. The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to
        // 0x10 it is 32.
        m_speakingChanged = true;
        m_speakingSince = 0;
    }
}

// Worked out from the slot at each call; 0 means no such picture is held.
int C_OLKUser::GetAvatarResID() const
{
    return OlkUserPictureId(m_slot, kOlkUserAvatarBase);
}

int C_OLKUser::GetWebcamResID() const
{
    return OlkUserPictureId(m_slot, kOlkUserWebcamBase);
}

// Tells whether this user hears the other one, so swapping the two can change the answer. A user
// whom the room follows or who was given the microphone is heard whatever the zones. Otherwise one
// shared zone is enough: talking in 0, 2, 0, 0 reaches a listener in 5, 2, 0, 0.
bool C_OLKUser::IsListening(C_OLKUser* other) const
{
    if (!other) return false;
    if (C_TRoom* room = OlkUserRoom()) {
        const quint64 id = other->GetID();
        if (id == room->GetMediaFollowID() || id == room->GetMediaGivenID()) return true;
    }
    for (quint8 talk : other->m_talkZones) {
        // 0 is an unused position; without this skip two users with a free position each would
        // match.
        if (talk == 0) continue;
        for (quint8 listen : m_listenZones)
            if (listen == talk) return true;
    }
    return false;
}

// Works only when the local user is in the room. Taking the microphone back clears the given id,
// whichever user this method is called on.
void C_OLKUser::GiveMic(bool give)
{
    TASSERT_GUI_THREAD();
    C_TRoom* room = OlkUserRoom();
    C_OLKUser* me = room ? room->GetMe() : nullptr;
    if (!me) return;
    if (!give) {
        room->SetUserToMediaGivenID(0);
        return;
    }
    // The local user becomes the followed one first when nobody is followed; an existing choice is
    // kept.
    if (room->GetMediaFollowID() == 0) room->SetUserToMediaFollowID(me->GetID());
    room->SetUserToMediaGivenID(m_id);
}

void C_OLKUser::TchatWith()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    if (I_TAdminGUI* gui = main->GetGUI())
        if (C_TContactPanel* contacts = gui->GetContactPanel()) contacts->ShowPrivateChat(m_id);
    // The script event does not depend on the GUI: it is posted even when no contact panel could
    // be opened.
    if (C_TEventManager* events = main->GetEventManager()) {
        TEvent event(TScriptEvent::ChatClicked);
        event.m_flag = true;
        event.m_userId = m_id;
        events->PostEvent(event);
    }
}

void C_OLKUser::ShowMenu()
{
    C_TMain* main = C_TMain::Get();
    // The user travels as the hexadecimal id text; the numeric argument is unused and stays 0.
    if (main && main->GetGUI()) main->SendToGUI(TGuiMessage::CORE_USER_MENU, 0, m_idText);
}

// Sends one message over the logical channel; without a client for that channel the text is
// dropped.
void C_OLKUser::SendSystemMessage(const QString& text)
{
    TASSERT_GUI_THREAD();
    I_TServersManager* servers = I_TServersManager::Get();
    I_TSequencerClient* logical = servers ? servers->GetSequencerClient(TChannel::kLogical) : nullptr;
    if (!logical) return;
    // The kind and zone bytes together read 65282, the room server's system-message kind;
    // the header's user id addresses the message to this user.
    S_TDispatchMessage message;
    message.m_messageID = S_TDispatchMessage::kSystemMessage;
    // The zone is the high byte of the combined kind: 65282 is 255 times 256 plus 2.
    message.m_zone = 255;
    message.m_senderId = m_id;
    message.m_buff = text.toUtf8();
    // The message lives in this call's frame, so its address must not be kept after the send
    // returns.
    logical->TSendMessage(&message);
}
