/*
 * Keeps the client's picture of a session: who sits in which slot, whom the others follow, the
 * room settings and the zones. Session messages write this state on the GUI thread, while most
 * setters just change a field and raise m_settingsChanged for Update to send later. Until Start
 * sets m_started, Update and the publishing passes return at once, so slot changes queue up and
 * change flags stay raised. Speaking marks take a separate path: MarkSpeaker and
 * ClearStaleSpeakers write them to atomics, and FoldSpeakers carries them to the user objects
 * during Update.
 */
#include "c_troom.h"

#include "c_olkuser.h"
#include "c_taudiomanager.h"
#include "c_tcalltrace.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "c_tdeploymentsettings.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_trendererview2dm.h"
#include "c_tresourcemanager.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "c_tsequenceraudioadd.h"
#include "c_tvideomanager.h"
#include "c_twebcamwidget.h"
#include "i_tpackagemanager.h"
#include "i_tproperty.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tclientrightschangeinfo.h"
#include "s_tclientselfchangeinfo.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"
#include "s_tsessionkick.h"
#include "s_tsessionstate.h"
#include "s_tsessionupdatebymaster.h"
#include "s_tuserinformations.h"
#include "s_tuserrights.h"
#include "s_tvideoreceive.h"
#include "slb.h"
#include "tchannels.h"
#include "tconfoptions.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QDateTime>
#include <QMetaType>
#include <QSet>

namespace {
constexpr int kRoomWebcamDeviceKind = 10;  // the local webcam
constexpr int kRoomKeyFrameSetting = 20;   // what a new user's arrival hands the webcam
// How long the local user must stay in a new zone before Update announces the neighbours there.
// Each further zone change starts the wait again, so passing through a zone quickly announces
// nobody.
constexpr qint64 kRoomNeighbourDelayMs = 1000;

I_TServersManager* RoomServers()
{
    return I_TServersManager::Get();
}

C_TMain* RoomMain()
{
    return C_TMain::Get();
}

// The base of the speaking marks: the monotonic clock at its first use, for the process.
qint64 RoomSpeakingBase()
{
    // A function-local static is initialised once even if several threads arrive together, so all
    // marks count from the same base.
    static const qint64 base = C_TClock::MonotonicMs();
    return base;
}

// Now on the speaking clock, as the marks hold it (wrapping 32 bits).
quint32 RoomSpeakingNow()
{
    // 32 bits of milliseconds last about 49.7 days before the value starts again at 0, so marks
    // may be compared by unsigned difference but not by size.
    return static_cast<quint32>(C_TClock::MonotonicMs() - RoomSpeakingBase());
}

bool RoomValidSlot(int slot)
{
    return slot >= 0 && slot < C_TRoom::kSlotCount;
}
}  // namespace

void C_TRoom::RegisterScriptClass()
{
    // The strings are the names scripts call, so changing one breaks the scripts that use it.
    // SetMaxUser is bound to the variant without a result, and the cast on SetInfo picks one of
    // its overloads.
    OLK::Class<C_TRoom, OLK::Instance::NoCopyNoDestroy>("Room")
        .set("SetDragContainer", &C_TRoom::SetDragContainer)
        .set("SetCameraSynchObject", &C_TRoom::SetCameraSynchObject)
        .set("GetMaxUser", &C_TRoom::GetMaxUser)
        .set("SetMaxUser", &C_TRoom::SetMaxUserNoResult)
        .set("GetMagnet", &C_TRoom::GetMagnet)
        .set("SetMagnet", &C_TRoom::SetMagnet)
        .set("GetSequentialSit", &C_TRoom::GetSequentialSit)
        .set("SetSequentialSit", &C_TRoom::SetSequentialSit)
        .set("AllowSelfCamRemove", &C_TRoom::AllowSelfCamRemove)
        .set("GetNbUser", &C_TRoom::GetNbUser)
        .set("GetSlotStatus", &C_TRoom::GetSlotStatus)
        .set("GetMe", &C_TRoom::GetMe)
        .set("SetMe", &C_TRoom::SetMe)
        .set("CanCreateObject", &C_TRoom::CanCreateObject)
        .set("IsStarted", &C_TRoom::IsStarted)
        .set("IsPermanent", &C_TRoom::IsPermanent)
        .set("HasSpectator", &C_TRoom::HasSpectator)
        .set("GetOpen", &C_TRoom::GetOpen)
        .set("SetOpen", &C_TRoom::SetOpen)
        .set("GetConfidential", &C_TRoom::GetConfidential)
        .set("SetConfidential", &C_TRoom::SetConfidential)
        .set("GetSecrecy", &C_TRoom::GetSecrecy)
        .set("SetSecrecy", &C_TRoom::SetSecrecy)
        .set("GetInactivityBeforeEndSession", &C_TRoom::GetInactivityBeforeEndSession)
        .set("SetInactivityBeforeEndSession", &C_TRoom::SetInactivityBeforeEndSession)
        .set("GetZoneName", &C_TRoom::GetZoneName)
        .set("SetZoneName", &C_TRoom::SetZoneName)
        .set("GetZoneSlotCount", &C_TRoom::GetZoneSlotCount)
        .set("SetZoneSlotCount", &C_TRoom::SetZoneSlotCount)
        .set("emitZoneOpenStatus", &C_TRoom::emitZoneOpenStatus)
        .set("GetUserToViewFollow", &C_TRoom::GetUserToViewFollow)
        .set("GetUserToMediaFollow", &C_TRoom::GetUserToMediaFollow)
        .set("GetUserToMediaGiven", &C_TRoom::GetUserToMediaGiven)
        .set("SetUserToViewFollow", &C_TRoom::SetUserToViewFollow)
        .set("SetUserToMediaFollow", &C_TRoom::SetUserToMediaFollow)
        .set("CreateLink", &C_TRoom::CreateLink)
        .set("Kick", &C_TRoom::Kick)
        .set("GetUserSlot", &C_TRoom::GetUserSlot)
        .set("GetUserID", &C_TRoom::GetUserID)
        .set("GetUserNickame", &C_TRoom::GetUserNickame)
        .set("GetOwnerId", &C_TRoom::GetOwnerId)
        .set("GetDuration", &C_TRoom::GetDuration)
        .set("GetUserBySlot", &C_TRoom::GetUserBySlot)
        .set("GetUserByID", &C_TRoom::GetUserByID)
        .set("GetInfo", &C_TRoom::GetInfo)
        .set("SetInfo", static_cast<void (C_TRoom::*)(const C_OLKRoomItem&)>(&C_TRoom::SetInfo))
        .set("Join", &C_TRoom::Join)
        .set("GetCode", &C_TRoom::GetCode)
        .set("JoinByLink", &C_TRoom::JoinByLink)
        .set("CreateWebcamSnapshot", &C_TRoom::CreateWebcamSnapshot)
        .set("AskToSave", &C_TRoom::AskToSave)
        .set("GetKey", &C_TRoom::GetKey)
        .set("GetRemainingSec", &C_TRoom::GetRemainingSec)
        .set("SetRemainingSec", &C_TRoom::SetRemainingSec)
        .set("GetDuration", &C_TRoom::GetDuration)
        .set("AddDocumentRef", &C_TRoom::AddDocumentRef)
        .set("RemoveDocRef", &C_TRoom::RemoveDocRef);
}

quint32 C_TRoom::SpeakingNow()
{
    return RoomSpeakingNow();
}

// Compares addresses and never reads through the argument. Null is not held, although empty slots
// contain null.
bool C_TRoom::HoldsUser(const C_OLKUser* user) const
{
    if (!user) return false;
    for (const C_OLKUser* held : m_users)
        if (held == user) return true;
    return false;
}

C_TRoom::C_TRoom()
{
    // Queued signal connections look argument types up by name, so these aliases must be
    // registered before such a connection carries one; newDocument, for example, sends a uint32.
    qRegisterMetaType<uint8>("uint8");
    qRegisterMetaType<ulong64>("ulong64");
    qRegisterMetaType<uchar>("uchar");
    qRegisterMetaType<uint32>("uint32");
    // Taken now, so that no mark can fall on the base itself (0 means silent).
    RoomSpeakingBase();
}

C_TRoom::~C_TRoom()
{
    TTRACE(QStringLiteral("C_TRoom::~C_TRoom"));
    // Besides freeing the users this emits roomEnded, so listeners still connected are called
    // while the object is being destroyed.
    Reset();
}

// ---- helpers -----------------------------------------------------------------------------

quint64 C_TRoom::LocalUserId() const
{
    I_TServersManager* servers = I_TServersManager::Get();
    return servers ? servers->GetUserID() : 0;
}

// Goes by the slot that the servers manager reports, whereas IsLocal goes by the id. The result is
// therefore null while that slot has no user object, and the setters that ask for master or owner
// rights then do nothing.
C_OLKUser* C_TRoom::LocalUser() const
{
    I_TServersManager* servers = I_TServersManager::Get();
    if (!servers) return nullptr;
    const int slot = servers->GetUserSlot();
    return RoomValidSlot(slot) ? m_users[slot] : nullptr;
}

bool C_TRoom::IsLocal(const C_OLKUser* user) const
{
    return user && user->GetID() == LocalUserId();
}

// A slot is queued once however often it changes before the flush, and the order is that of the
// first change. The slot must already be checked, because it is narrowed to eight bits here.
void C_TRoom::QueueSlot(int slot)
{
    if (!m_changedSlots.contains(quint8(slot))) m_changedSlots.append(quint8(slot));
}

// An unchanged status queues nothing, so repeated session descriptions do not repeat slotChanged.
void C_TRoom::SetSlotStatus(int slot, qint32 status)
{
    if (!RoomValidSlot(slot) || m_slotStatus[slot] == status) return;
    m_slotStatus[slot] = status;
    QueueSlot(slot);
}

// Names the user whose speaking marks this slot accepts, 0 for nobody. A new id drops the old
// mark, so a newcomer does not start out as speaking. The same id leaves the mark running, which
// matters because OnNewUser calls this again when it describes a known user. The slot must be
// valid.
void C_TRoom::PublishOccupant(int slot, quint64 id)
{
    S_TSpeakerEntry& entry = m_speakers[slot];
    if (entry.occupant.load(std::memory_order_relaxed) == id) return;
    // A mark of the previous occupant that races this store may land on the new one; the
    // clearing takes it off within a second.
    entry.occupant.store(id, std::memory_order_release);
    entry.since.store(0, std::memory_order_relaxed);
    entry.changed.store(false, std::memory_order_relaxed);
}

void C_TRoom::PublishSpeakerLimit()
{
    // A permanent room counts one place fewer: a maximum of 12 gives 11, and a maximum of 0 would
    // give -1, which the bound turns into 0.
    const int limit = static_cast<int>(m_maxUsers) - (m_permanent ? 1 : 0);
    m_speakerLimit.store(qBound(0, limit, kSlotCount), std::memory_order_relaxed);
}

void C_TRoom::PostEvent(int type, quint64 userId, int value, quint64 userId2, bool flag)
{
    C_TMain* main = RoomMain();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    // Without an event manager the event is dropped, not kept for later.
    if (!events) return;
    TEvent event(type);
    event.m_userId = userId;
    event.m_value = value;
    event.m_userId2 = userId2;
    event.m_flag = flag;
    events->PostEvent(event);
}

void C_TRoom::SendToChannels(S_TMessage* message, std::initializer_list<int> channels)
{
    I_TServersManager* servers = I_TServersManager::Get();
    if (!servers) return;
    for (int channel : channels)
        if (I_TSequencerClient* client = servers->GetSequencerClient(channel)) client->TSendMessage(message);
}

// The occupant is withdrawn before the object is deleted, so MarkSpeaker no longer matches the
// slot. The status is written directly and not through SetSlotStatus, so emptying the room queues
// no slot changes.
void C_TRoom::DeleteUsers()
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        PublishOccupant(slot, 0);
        delete m_users[slot];
        m_users[slot] = nullptr;
        m_slotStatus[slot] = kSlotUndescribed;
    }
}

// Collects the distinct texts of those seen in a zone, in order of first arrival. Nobody is taken
// out when leaving the zone; Reset empties the lists. Bots and the zones kZoneDefault and kZoneAll
// are not recorded.
void C_TRoom::AddParticipant(quint8 zone, const C_OLKUser* user)
{
    if (!user || zone == kZoneDefault || zone == kZoneAll || user->IsBot()) return;
    QStringList& participants = m_zoneParticipants[zone];
    const QString text = user->GetParticipantText();
    if (!participants.contains(text)) participants.append(text);
}

// Checks for nothing but null: whether somebody counts as met is decided by the callers, each with
// its own conditions.
void C_TRoom::AnnounceMet(const C_OLKUser* user)
{
    C_TMain* main = RoomMain();
    if (!main || !user) return;
    main->SendToGUI(TGuiMessage::CORE_MET_USER, 0, user->GetContact());
    if (C_TContactManager* contacts = main->GetContactManager()) contacts->AddContactDelayed(user->GetContact());
}

// Lowers the speaking flag alone. The self and rights flags are lowered by UserPass, which has to
// send their contents first.
void C_TRoom::AnnounceUser(C_OLKUser* user)
{
    emit userChanged(user->GetID());
    PostEvent(TScriptEvent::UserChanged, user->GetID());
    user->SetSpeakingChanged(false);
}

// ---- lifecycle ---------------------------------------------------------------------------

void C_TRoom::Reset()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRoom::Reset"));
    DeleteUsers();
    m_key.clear();
    m_password.clear();
    m_roomId = 0;
    m_needRoomInfo = true;
    m_open = true;
    m_passwordProtected = false;
    m_confidential = false;
    m_sequentialSit = false;
    // Back to the full count, because OnSessionDescription takes the smaller of the held and the
    // described maximum. A small limit left from the last room would otherwise cap the next one.
    m_maxUsers = kSlotCount;
    m_ownerId = 0;
    m_duration = 0;
    m_userCount = 0;
    m_viewFollowId = m_mediaFollowId = m_mediaGivenId = 0;
    // The posted copies are cleared together with the targets, so CheckFollowTargets sees no
    // difference in a new room until a target is really set.
    m_postedViewFollowId = m_postedMediaFollowId = m_postedMediaGivenId = 0;
    m_settingsChanged = false;
    m_started = false;
    m_magnet = false;
    m_selfIsViewLeader = false;
    m_secrecy = 0;
    m_allowSelfCamRemove = true;
    m_zoneSlotCount = 12;
    m_inactivityMs = kInactivityMs;
    m_zoneChangeMs = 0;
    s_currentZone.store(kZoneDefault, std::memory_order_relaxed);
    m_zoneNames.clear();
    m_zoneParticipants.clear();
    m_changedSlots.clear();
    // Comes after m_maxUsers is set, since the published limit is derived from it.
    PublishSpeakerLimit();
    C_TMain* main = RoomMain();
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->ClearDragContainers();
    emit roomEnded();
}

void C_TRoom::Start()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRoom::Start"));
    // Set before anything else, because Update, CheckFollowTargets and the publishing passes
    // called below return at once while it is false.
    m_started = true;
    C_TMain* main = RoomMain();
    if (main && main->GetConfOption(TConfOption::WEBCAM_ENABLE) != 0) main->EnableWebcam(true, 0, 0, 0);
    if (I_TServersManager* servers = RoomServers())
        if (C_TItem* roomItem = servers->GetRoomItem()) {
            QString key;
            roomItem->GetPropertyValue(I_TProperty::PROPERTY_ROOM_KEY, 0, key);
            m_key = key.toUpper();
        }
    C_OLKUser* me = LocalUser();
    const bool owner = me && me->IsOwner();
    // The option can make the room confidential at the start but never lifts it: a room already
    // described as confidential skips this call.
    if (owner && !m_confidential && main) SetConfidential(main->GetConfOption(TConfOption::CONFIDENTIAL_ROOM) != 0);
    if (owner && main) {
        C_TSaveManager* saves = main->GetSaveManager();
        const C_TSave* save = saves ? saves->GetCurrentSave() : nullptr;
        if (save && save->m_loadTable != 0) SetSecrecy(save->m_secrecy);
    }
    if (owner && main && main->GetConfOption(TConfOption::LOCK_ROOM_PWD) != 0)
        SetRoomPassword(true, main->GetConfString(QStringLiteral("RoomPswd")));
    emit roomStarted();
    // A video-conference device leads its table: its next self change carries the animator.
    if (me && main && main->IsVisioDevice()) me->SetAnimator(true);
    // The setters above merely raised m_settingsChanged, so this first Update sends their values
    // in a single settings message, provided the local user is master.
    Update();
    CheckFollowTargets();
    PublishSelfChanges();
    PublishRightsChanges();
    // With at most one named zone everybody shares the same place, so all the other people present
    // count as met. With two or more, meeting goes by zone and NotifyTableNeighbours does the
    // work.
    if (m_zoneNames.size() <= 1 && !(main && main->IsExternalGuest()))
        for (C_OLKUser* user : m_users)
            if (user && !IsLocal(user) && !user->IsBot() && !user->IsDevice()) AnnounceMet(user);
}

void C_TRoom::Update()
{
    TASSERT_GUI_THREAD();
    if (!m_started) return;
    // Folding runs first so that UserPass can announce a speaking change within the same update.
    FoldSpeakers();
    UserPass();
    PublishSettings();
    // The comparison is strict: after a zone change at 5000 an update at 6000 still waits, and one
    // at 6001 announces the neighbours. Setting the time to 0 afterwards marks that nothing is
    // pending.
    if (m_zoneChangeMs != 0 && C_TClock::WallMs() - m_zoneChangeMs > kRoomNeighbourDelayMs) {
        NotifyTableNeighbours();
        m_zoneChangeMs = 0;
    }
}

void C_TRoom::FoldSpeakers()
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        S_TSpeakerEntry& entry = m_speakers[slot];
        // The flag is taken down before the mark is read. A change that arrives after the exchange
        // raises it again and is folded by the next update, so none is lost between the two steps.
        if (!entry.changed.exchange(false, std::memory_order_acq_rel)) continue;
        C_OLKUser* user = m_users[slot];
        // The mark belongs to the published occupant, so it is not applied when the slot is empty
        // or its user has another id.
        if (!user || user->GetID() != entry.occupant.load(std::memory_order_acquire)) continue;
        user->ApplySpeaking(entry.since.load(std::memory_order_relaxed));
    }
}

void C_TRoom::UserPass()
{
    const quint64 localId = LocalUserId();
    C_OLKUser* me = LocalUser();
    // Rights of other users are sent by a master alone; on any other client this pass leaves their
    // rights flags as they are.
    const bool master = me && me->IsMaster();
    for (C_OLKUser* user : m_users) {
        if (!user) continue;
        const bool local = user->GetID() == localId;
        bool announce = user->IsSpeakingChanged();
        if (local && user->IsSelfChanged()) {
            S_TClientSelfChangeInfo info;
            info.m_senderId = localId;
            info.talkZone = user->GetSpeakingZones();
            info.listenZone = user->GetListeningZones();
            info.m_user_videoShowZone = user->GetVideoShowZone();
            info.m_user_videoReceiveZone = user->GetVideoReceiveZone();
            info.actionZone = user->GetActionZone();
            info.webcamID = user->GetWebcamID();
            info.m_handUp = user->GetHandUp();
            info.m_animator = user->IsAnimator();
            SendToChannels(&info, {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo});
            const quint8 zone = user->GetActionZone();
            // The exchange stores the new zone before any signal goes out, so listeners already
            // find it in s_currentZone. It also returns the old zone, which keeps zoneChanged and
            // the neighbour delay for real moves: raising a hand, for instance, sends the
            // information but leaves both alone.
            const quint8 previous = s_currentZone.exchange(zone, std::memory_order_relaxed);
            emit meChanged();
            if (zone != previous) {
                m_zoneChangeMs = C_TClock::WallMs();
                AddParticipant(zone, user);
                emit zoneChanged(zone);
            }
            user->SetSelfChanged(false);
            announce = true;
        } else if (!local && master && user->IsRightsChanged()) {
            // The sender field carries the id of the user whose rights these are, not that of the
            // master who sends them.
            S_TClientRightsChangeInfo rights;
            rights.m_senderId = user->GetID();
            rights.m_master = user->IsMaster();
            rights.m_allowMic = user->GetMicEnabled();
            rights.m_allowSpeaker = user->GetSpeakerEnabled();
            rights.m_allowCam = user->GetWebcamEnabled();
            rights.m_allowChat = user->GetChatEnabled();
            rights.m_allowHand = user->GetHandEnabled();
            rights.m_allowAvatar = user->GetAvatarEnabled();
            SendToChannels(&rights, {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo});
            user->SetRightsChanged(false);
            announce = true;
        }
        // Speaking, self and rights changes are gathered into one announcement per user and pass.
        if (announce) AnnounceUser(user);
    }
}

void C_TRoom::PublishSettings()
{
    if (!m_settingsChanged) return;
    C_OLKUser* me = LocalUser();
    // Returns with the flag still raised, so the change waits until the local user is a master.
    if (!me || !me->IsMaster()) return;
    // The message carries the full settings and not just the changed one, so every field has to be
    // filled from the current state.
    S_TSessionUpdateByMaster update;
    update.m_uidToViewFollow = m_viewFollowId;
    update.m_uidToMediaFollow = m_mediaFollowId;
    update.m_uidMediaFollowGiven = m_mediaGivenId;
    update.m_session_max_client = static_cast<quint16>(m_maxUsers);
    update.m_roomOpen = m_open;
    update.m_roomConfidential = m_confidential;
    update.m_roomPwdLock = m_passwordProtected;
    update.m_password = m_password.toUtf8();
    update.m_secrecy = static_cast<quint8>(m_secrecy);
    SendToChannels(&update, {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile});
    PostEvent(TScriptEvent::SessionForceFollow, m_viewFollowId, 0, m_mediaFollowId);
    PostEvent(TScriptEvent::RoomOpened, 0, 0, 0, m_open);
    m_settingsChanged = false;
}

// ---- session messages --------------------------------------------------------------------

void C_TRoom::OnSessionDescription(S_TSessionDescription* description)
{
    if (description)
        OnSessionDescription(S_TSessionState::FromDescription(*description));
    else
        TTRACE(QStringLiteral("C_TRoom::OnSessionDescription"));
}

void C_TRoom::OnSessionDescription(const S_TSessionState& session)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRoom::OnSessionDescription"));
    m_roomId = session.m_roomId;
    // The back end is asked for the room's name once per room; Reset raises the flag again. A
    // failed request is not repeated and leaves m_name as it was.
    if (m_needRoomInfo) {
        m_needRoomInfo = false;
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) {
            s_TRoomInfo info;
            if (backEnd->RoomInfo(QString::number(m_roomId), info) == 0) m_name = info.m_name;
        }
    }
    // A description can lower the maximum but not raise it: with 8 held and 12 described it stays
    // 8. Reset and SetMaxUser are the ways to raise it.
    m_maxUsers = qMin<quint32>(qMin<quint32>(m_maxUsers, session.m_maxUsers), kSlotCount);
    m_ownerId = session.m_ownerId;
    m_duration = session.m_duration;
    m_viewFollowId = session.m_viewFollowId;
    m_mediaFollowId = session.m_mediaFollowId;
    m_mediaGivenId = session.m_mediaGivenId;
    m_open = session.m_open;
    m_passwordProtected = session.m_passwordProtected;
    m_confidential = session.m_confidential;
    m_secrecy = static_cast<qint8>(session.m_secrecy);
    m_permanent = session.m_permanent;
    m_userCount = session.m_userCount;
    if (m_permanent) m_inactivityMs = kPermanentInactivityMs;
    PublishSpeakerLimit();
    emit UserNumberChanged();

    // Slot numbers of 120 and above name no slot: the walk stops below.
    const QSet<int>& occupied = session.m_occupiedSlots;
    const QSet<int>& reserved = session.m_reservedSlots;
    C_TMain* main = RoomMain();
    auto* resources = main ? main->GetResourceManager() : nullptr;
    C_TChatManager* chats = main ? main->GetChatManager() : nullptr;
    for (int slot = 0; slot < static_cast<int>(m_maxUsers); ++slot) {
        C_OLKUser* user = m_users[slot];
        // An occupied slot gets no status here. OnNewUser sets kSlotOccupied when the user's
        // description arrives, and it needs to find the old status to recognise an arrival.
        if (occupied.contains(slot)) {
            if (resources && user) resources->UpdateUserPicture(user);
            continue;
        }
        SetSlotStatus(slot, reserved.contains(slot) ? kSlotReserved : kSlotFree);
        if (!user) continue;
        // The object stays for reuse; the departure is told at each description.
        const quint64 id = user->GetID();
        emit userChanged(id);
        PostEvent(TScriptEvent::UserLeave, id);
        C_TChatInstance* chat = chats ? chats->GetRoomChat() : nullptr;
        if (chat) chat->RemoveMember(id);
    }
    // Comes after the walk, because a follow target counts as gone by the slot status just set.
    CheckFollowTargets();
}

// Puts the local user into slot 0 from the back end's data, before the session has described
// anyone. Ownership is provisional: OnNewUser sets it again by comparing the id with m_ownerId.
// Without a back end the user keeps the values of a new object.
void C_TRoom::CreateSelfUser()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRoom::CreateSelfUser"));
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    delete m_users[0];
    auto* user = new C_OLKUser();
    if (backEnd) {
        user->SetUserID(backEnd->GetUserKeyValue());
        user->SetName(backEnd->GetNickname());
        user->SetContact(backEnd->GetContactRoom());
        user->SetRightsByte(static_cast<quint8>(backEnd->GetUserRights()));
    }
    user->SetSlot(0);
    user->SetOwner(true);
    m_users[0] = user;
    PublishOccupant(0, user->GetID());
}

void C_TRoom::OnNewUser(S_TNewUserDescription* description)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRoom::OnNewUser"));
    if (!description || description->slot >= kSlotCount) return;
    const int slot = description->slot;
    const quint64 id = description->m_user_ids;
    C_TMain* main = RoomMain();
    if (!m_users[slot]) {
        // User objects are reused when a slot is freed and taken again, so the mixer gets its
        // client for the slot just once per object.
        m_users[slot] = new C_OLKUser();
        C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
        if (C_TSequencerAudioAdd* mixer = audio ? audio->GetMixer() : nullptr) mixer->AddClient(slot);
    }
    // When the session places the same user in slot 1, the provisional object in slot 0 must go.
    // Its occupant is withdrawn too: MarkSpeaker stops at the first slot with the id and would
    // otherwise put the marks on slot 0.
    if (slot == 1 && m_users[0] && m_users[0]->GetID() == id) {
        delete m_users[0];
        m_users[0] = nullptr;
        PublishOccupant(0, 0);
    }
    C_OLKUser* user = m_users[slot];
    user->SetUserID(id);
    user->SetName(description->name);
    user->SetContact(description->contact);
    user->SetSlot(slot);
    user->SetRightsByte(description->m_rights);
    user->SetBot(description->m_user_bot);
    user->SetDevice(description->m_user_is_device);
    user->SetGuest(description->m_user_guest);
    // Relies on m_ownerId from a session description, so that description has to be handled before
    // the owner's own arrival.
    user->SetOwner(id == m_ownerId);
    PublishOccupant(slot, id);

    const bool local = IsLocal(user);
    C_TContactManager* contacts = main ? main->GetContactManager() : nullptr;
    if (!local && contacts) contacts->SetUserNick(id, description->name);

    // True on arrival alone. A repeated description of a user already present refreshes the fields
    // above but does not add a chat member or post UserEnter again. Once OnSessionDescription has
    // freed the slot, the next description counts as an arrival.
    if (m_slotStatus[slot] != kSlotOccupied) {
        SetSlotStatus(slot, kSlotOccupied);
        C_TChatManager* chats = main ? main->GetChatManager() : nullptr;
        if (C_TChatInstance* chat = chats ? chats->GetRoomChat() : nullptr) chat->AddMember(id);
        C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr;
        if (C_TSave* save = saves ? saves->GetCurrentSave() : nullptr) {
            save->m_participantNames.insert(id, description->name);
            save->m_participantContacts.insert(id, description->contact);
        }
        auto* resources = main ? main->GetResourceManager() : nullptr;
        if (resources) resources->UpdateUserPicture(user);
        PostEvent(TScriptEvent::UserEnter, id, slot);
        C_TVideoManager* video = main ? main->GetVideoManager() : nullptr;
        // A video decoder can begin only at a key frame, so the local webcam schedules one for the
        // newcomer.
        if (!local && video)
            if (I_TVideoCaptureDevice* webcam = video->GetDevice(kRoomWebcamDeviceKind))
                webcam->ScheduleKeyFrame(kRoomKeyFrameSetting);
    }
    if (m_started && !local && !(main && main->IsExternalGuest()) && m_zoneNames.size() <= 1) AnnounceMet(user);
    // Flushed after the user object is complete, so a listener to slotChanged reads the new name
    // and rights.
    FlushChangedSlots();
    if (local && main) main->SetRoomReady();
}

void C_TRoom::UserInformations(S_TUserInformations* informations)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRoom::UserInformations"));
    if (!informations || informations->slot >= kSlotCount) return;
    const int slot = informations->slot;
    C_OLKUser* user = m_users[slot];
    if (!user) {
        TLOG_WARNING(QStringLiteral("C_TRoom::UserInformations() receive user informations for slot ") +
                     QString::number(slot) + QStringLiteral(" but user is NULL"));
        return;
    }
    // The local user's state is decided here and sent out by UserPass, so a version coming back
    // from the server must not overwrite it.
    if (IsLocal(user)) {
        TLOG_WARNING(QStringLiteral("C_TRoom::UserInformations() Server send a user change on me !"));
        return;
    }
    // Four zones are packed into one number, lowest byte first, and the user counts them from 1. A
    // value of 0x0302 gives zone 1 the number 2, zone 2 the number 3, and zones 3 and 4 the number
    // 0.
    for (int i = 0; i < 4; ++i) {
        user->SetListeningZone(i + 1, quint8(informations->m_user_listenZone >> (8 * i)));
        user->SetSpeakingZone(i + 1, quint8(informations->m_user_talkZone >> (8 * i)));
    }
    user->SetVideoShowZone(informations->m_user_videoShowZone);
    user->SetVideoReceiveZone(informations->m_user_videoReceiveZone);
    user->SetActionZone(informations->m_user_actionZone);
    user->SetWebcamID(informations->m_user_webcamId);
    user->SetHandUp(informations->m_user_handUp);
    user->SetAnimator(informations->m_user_animator);
    // The other user may just have moved into the local user's zone, so neighbours are checked at
    // once, without the delay that follows a move of one's own.
    NotifyTableNeighbours();
    PublishSelfChanges();
}

void C_TRoom::UserRights(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRoom::UserRights"));
    // static_cast does not check the type at run time, so the type number has to be compared
    // before the message is read as rights.
    if (!message || message->GetType() != S_TUserRights::kType) return;
    auto* rights = static_cast<S_TUserRights*>(message);
    if (rights->slot >= kSlotCount) return;
    C_OLKUser* user = m_users[rights->slot];
    if (!user) {
        TLOG_WARNING(QStringLiteral("C_TRoom::UserRights() receive user informations for slot ") +
                     QString::number(rights->slot) + QStringLiteral(" but user is NULL"));
        return;
    }
    // An owner stays master: SetMaster leaves a cleared flag of an owner alone.
    user->SetMaster(rights->m_user_isMaster);
    user->SetChatEnabled(rights->m_allowChat);
    user->SetHandEnabled(rights->m_allowHand);
    user->SetAvatarEnabled(rights->m_allowAvatar);
    user->SetWebcamEnabled(rights->m_allowCam);
    user->SetMicEnabled(rights->m_allowMic);
    user->SetSpeakerEnabled(rights->m_allowSpeaker);
    // Once the room has started this lowers the rights flags, so a master's next UserPass does not
    // send received rights back to the channels.
    PublishRightsChanges();
}

// ---- passes --------------------------------------------------------------------------------

void C_TRoom::CheckFollowTargets()
{
    TASSERT_GUI_THREAD();
    if (!m_started) return;
    FlushChangedSlots();
    // Gone means known but no longer in an occupied slot. An id without a user object is not gone,
    // so a target whose description has yet to arrive is kept. This works because departed users
    // keep their objects and FindUser still finds them.
    const auto gone = [this](quint64 id) {
        if (id == 0) return false;
        const C_OLKUser* user = FindUser(id);
        return user && GetSlotStatus(user->GetSlot()) != kSlotOccupied;
    };
    // The setter acts for a master alone, and then also marks the settings for sending. The
    // assignment after it clears the target on all other clients. The two media targets below
    // follow the same pattern.
    if (gone(m_viewFollowId)) {
        SetUserToViewFollowID(0);
        m_viewFollowId = 0;
    }
    if (gone(m_mediaFollowId)) {
        SetUserToMediaFollowID(0);
        m_mediaFollowId = 0;
    }
    if (gone(m_mediaGivenId)) {
        SetUserToMediaGivenID(0);
        m_mediaGivenId = 0;
    }
    // Compared with the values last posted here, so repeated descriptions with the same targets do
    // not notify again.
    if (m_viewFollowId != m_postedViewFollowId || m_mediaFollowId != m_postedMediaFollowId) {
        PostEvent(TScriptEvent::SessionForceFollow, m_viewFollowId, 0, m_mediaFollowId);
        emit forceFollowChanged(m_viewFollowId, m_mediaFollowId);
        m_postedViewFollowId = m_viewFollowId;
        m_postedMediaFollowId = m_mediaFollowId;
    }
    if (m_mediaGivenId != m_postedMediaGivenId) {
        PostEvent(TScriptEvent::SessionMediaGiven, m_mediaGivenId);
        emit GiveMediaFollowChanged(m_mediaGivenId);
        m_postedMediaGivenId = m_mediaGivenId;
    }
    // Unlike the follow targets these are told on every call, changed or not, so listeners must
    // cope with repeats.
    emit roomDoorChanged(m_open);
    emit roomPwdChanged(m_passwordProtected);
    emit confidentialChanged(m_confidential);
    emit secrecyChanged(static_cast<signed char>(m_secrecy));
    PostEvent(TScriptEvent::RoomSecrecy, 0, m_secrecy);
    PostEvent(TScriptEvent::RoomOpened, 0, 0, 0, m_open);
}

void C_TRoom::PublishSelfChanges()
{
    TASSERT_GUI_THREAD();
    if (!m_started) return;
    for (C_OLKUser* user : m_users) {
        if (!user || !user->IsSelfChanged()) continue;
        emit userChanged(user->GetID());
        // The local user's own changes stay marked: the next Update sends them.
        if (IsLocal(user))
            emit meChanged();
        else
            user->SetSelfChanged(false);
        PostEvent(TScriptEvent::UserChanged, user->GetID());
        // Recorded here as well as in UserPass, because this is where the moves of other users
        // come through.
        AddParticipant(user->GetActionZone(), user);
    }
}

void C_TRoom::PublishRightsChanges()
{
    TASSERT_GUI_THREAD();
    if (!m_started) return;
    for (C_OLKUser* user : m_users) {
        if (!user || !user->IsRightsChanged()) continue;
        emit userChanged(user->GetID());
        if (IsLocal(user)) emit meChanged();
        // Lowered for the local user too, unlike in PublishSelfChanges: UserPass never sends one's
        // own rights, so nothing still needs the flag.
        user->SetRightsChanged(false);
        PostEvent(TScriptEvent::UserChanged, user->GetID());
    }
}

void C_TRoom::FlushChangedSlots()
{
    TASSERT_GUI_THREAD();
    // Before Start the queue is kept and is told later. In the loop below each slot leaves the
    // queue before its signal is emitted, so a listener that changes a slot again can queue it
    // anew and the same loop delivers it.
    if (!m_started) return;
    while (!m_changedSlots.isEmpty()) emit slotChanged(m_changedSlots.takeFirst());
}

void C_TRoom::NotifyTableNeighbours()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = RoomMain();
    // With fewer than two named zones Start and OnNewUser already announce the people present, so
    // there is nothing to add here.
    if ((main && main->IsExternalGuest()) || m_zoneNames.size() < 2) return;
    const quint8 zone = GetCurrentZone();
    // Zones 0 and 1 do not count as a shared table; CanCreateObject draws the same line.
    if (zone < 2) return;
    for (C_OLKUser* user : m_users)
        if (user && !IsLocal(user) && !user->IsBot() && !user->IsDevice() && user->GetActionZone() == zone)
            AnnounceMet(user);
}

// ---- media and the back end ------------------------------------------------------------------

void C_TRoom::SendVideoReceive(bool on)
{
    TTRACE(QStringLiteral("C_TRoom::SendVideoReceive(%1)").arg(C_TCallTrace::Bool(on)));
    S_TVideoReceive receive;
    receive.m_receive = on;
    SendToChannels(&receive, {TChannel::kVideo});
    // The window is told when reception is switched on; switching it off goes to the video channel
    // alone.
    if (on)
        if (C_TMain* main = RoomMain()) main->SendToGUI(TGuiMessage::CORE_VIDEO_RECEIVE, 1, QString());
}

void C_TRoom::SetInfo(const s_TRoomInfo& info, const QString& extraText)
{
    TTRACE(QStringLiteral("C_TRoom::SetInfo(%1,%2)").arg(info.m_roomId, extraText));
    m_roomInfo = info;
    m_infoText = extraText;
}

void C_TRoom::SetKey(const QString& key)
{
    TTRACE(QStringLiteral("C_TRoom::SetKey(%1)").arg(key));
    // Stored as given, without the upper-casing that Start applies. Start also replaces this key
    // when the servers manager has a room item.
    m_key = key;
}

void C_TRoom::MarkSpeaker(quint64 userId)
{
    TTRACE(QStringLiteral("C_TRoom::MarkSpeaker(%1)").arg(userId, 0, 16));
    if (userId == 0) return;
    quint32 now = RoomSpeakingNow();
    if (now == 0) now = 1;  // 0 means silent
    for (S_TSpeakerEntry& entry : m_speakers) {
        if (entry.occupant.load(std::memory_order_acquire) != userId) continue;
        // Each call renews the time, but the change flag is raised just when the old value was 0,
        // that is on going from silent to speaking. Somebody talking on therefore causes no
        // further work in FoldSpeakers.
        if (entry.since.exchange(now, std::memory_order_acq_rel) == 0)
            entry.changed.store(true, std::memory_order_release);
        return;
    }
}

void C_TRoom::ClearStaleSpeakers()
{
    TTRACE(QStringLiteral("C_TRoom::ClearStaleSpeakers"));
    const quint32 now = RoomSpeakingNow();
    const int limit = m_speakerLimit.load(std::memory_order_relaxed);
    // Slots from the published limit upwards are not looked at, and the second condition keeps the
    // index inside the array whatever the limit holds.
    for (int slot = 0; slot < limit && slot < kSlotCount; ++slot) {
        S_TSpeakerEntry& entry = m_speakers[slot];
        // Across a wrap a mark at 4294967290 seen at time 10 is 16 ms old. A mark whose age equals
        // kSpeakingHoldMs is still kept.
        quint32 since = entry.since.load(std::memory_order_acquire);
        // The difference wraps with the 32-bit clock, as the marks do.
        if (since == 0 || quint32(now - since) <= kSpeakingHoldMs) continue;
        // A mark renewed meanwhile stays.
        if (entry.since.compare_exchange_strong(since, 0, std::memory_order_acq_rel))
            entry.changed.store(true, std::memory_order_release);
    }
}

QString C_TRoom::GetCode() const
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    return backEnd ? backEnd->GetSessionCode() : QString();
}

void C_TRoom::Join(const QString& code)
{
    // Stores the code without surrounding blanks; nothing is joined within this call.
    if (C_TMain* main = RoomMain()) main->SetPendingJoinCode(code.trimmed());
}

void C_TRoom::JoinByLink()
{
    if (C_TMain* main = RoomMain()) main->SendToGUIAsynch(TGuiMessage::CORE_ASK_ROOM_LINK, QString());
}

void C_TRoom::AskToSave()
{
    if (C_TMain* main = RoomMain()) main->SendToGUIAsynch(TGuiMessage::CORE_ASK_TO_SAVE, QString());
}

void C_TRoom::CreateWebcamSnapshot()
{
    // The detached view is preferred and the docked one is the fallback. With neither there is no
    // snapshot.
    C_TWebcamWidget* view = C_TWebcamWidget::GetDetached();
    if (!view) view = C_TWebcamWidget::GetDocked();
    if (view) view->OnSnapshot();
}

QString C_TRoom::CreateLink(const QString& begin, int seconds, const QString& comment)
{
    return CreateRoomLink(QString::number(m_roomId), begin, seconds, comment);
}

QString C_TRoom::CreateRoomLink(const QString& roomId, const QString& begin, int seconds, const QString& comment)
{
    QDateTime start = QDateTime::fromString(begin, QStringLiteral("yyyy.MM.dd hh:mm"));
    // A date in another format ends here with a log entry and an empty result, whereas a failure
    // in the back end is also reported to the window.
    if (!start.isValid()) {
        TLOG_ERROR(QStringLiteral("C_TRoom::CreateLink() > invalid begin date: ") + begin);
        return QString();
    }
    start.setTimeSpec(Qt::LocalTime);
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return QString();
    QString link;
    // The end is the begin plus the given seconds, so 3600 makes a link that covers one hour.
    int result = backEnd->CreateRoomLink(roomId, comment, start, false, start.addSecs(seconds), link);
    // Success without a link is useless to the caller, so it is turned into a nonzero code and
    // takes the failure path below.
    if (result == 0 && link.isEmpty()) result = 666;
    if (result != 0) {
        if (C_TMain* main = RoomMain()) main->SendToGUI(TGuiMessage::CORE_LINK_FAILED, result, QString());
        return QString();
    }
    return QStringLiteral("https://") + C_TDeploymentSettings::GetWebManagerHost() +
           QStringLiteral("/weblink?link=%1").arg(link);
}

void C_TRoom::Kick(C_OLKUser* user)
{
    if (user) KickUserID(user->GetID());
}

void C_TRoom::KickUserID(quint64 id)
{
    PostEvent(TScriptEvent::KickUser, id);
    // The slot and the user object stay untouched here; they change when a session description no
    // longer lists the slot as occupied.
    S_TSessionKick kick;
    kick.m_uidToKick = id;
    SendToChannels(&kick, {TChannel::kLogical});
}

// ---- settings --------------------------------------------------------------------------------

namespace {
void RoomLog(const QString& key, const QString& value)
{
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(key, value);
}
}  // namespace

void C_TRoom::SetOpen(bool open)
{
    C_OLKUser* me = LocalUser();
    if (!me || !me->IsMaster() || !RoomServers()) return;
    // An unchanged door still goes on while a password is set, because this call also ends the
    // protection: SetOpen(true) on an open room with a password makes it open to everyone.
    if (open == m_open && !m_passwordProtected) return;
    m_open = open;
    m_passwordProtected = false;
    m_settingsChanged = true;
    RoomLog(QStringLiteral("LOCK_ROOM"), open ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void C_TRoom::SetRoomPassword(bool on, const QString& password)
{
    C_OLKUser* me = LocalUser();
    if (!me || !me->IsMaster() || !RoomServers()) return;
    if (on == m_passwordProtected && password == m_password) return;
    // A password takes the place of a closed door, so switching it on opens the room. Switching it
    // off leaves the door as it is.
    if (on) m_open = true;
    m_passwordProtected = on;
    m_password = password;
    m_settingsChanged = true;
}

void C_TRoom::SetConfidential(bool on)
{
    C_OLKUser* me = LocalUser();
    // Asks for the owner where SetOpen is content with a master; SetSecrecy is as strict.
    if (!me || !me->IsOwner() || !RoomServers() || on == m_confidential) return;
    m_confidential = on;
    m_settingsChanged = true;
    // The logged value is the reverse of the setting, as the key speaks of saving being allowed:
    // confidential on logs FALSE.
    RoomLog(QStringLiteral("ALLOW_SAVE"), on ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
}

void C_TRoom::SetSecrecy(qint8 level)
{
    C_OLKUser* me = LocalUser();
    if (!me || !me->IsOwner() || !RoomServers() || level == m_secrecy) return;
    m_secrecy = level;
    m_settingsChanged = true;
    RoomLog(QStringLiteral("CONFIDENTIAL"), QString::number(level));
}

void C_TRoom::SetUserToViewFollowID(quint64 id)
{
    C_OLKUser* me = LocalUser();
    if (!me || !me->IsMaster() || !RoomServers() || id == m_viewFollowId) return;
    m_viewFollowId = id;
    // Naming a third user leaves the flag alone on purpose of the later return: it records that
    // the local user led the view before, and SetUserToMediaGivenID reads it to give the lead
    // back.
    if (id == 0)
        m_selfIsViewLeader = false;
    else if (id == me->GetID())
        m_selfIsViewLeader = true;
    m_settingsChanged = true;
    RoomLog(QStringLiteral("FORCE_VIEW_FOLLOW"), id ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void C_TRoom::SetUserToMediaFollowID(quint64 id)
{
    C_OLKUser* me = LocalUser();
    if (!me || !me->IsMaster() || !RoomServers()) return;
    // Not an early return, because the check at the end has to run even when the id is unchanged.
    if (id != m_mediaFollowId) {
        m_mediaFollowId = id;
        m_settingsChanged = true;
        RoomLog(QStringLiteral("FORCE_MEDIA_FOLLOW"), id ? QStringLiteral("ON") : QStringLiteral("OFF"));
    }
    // Media cannot stay given when nobody leads it or when the leader is the very user it was
    // given to: with 7 given, making 7 the leader resets the given id to 0.
    if (m_mediaFollowId == 0 || m_mediaFollowId == m_mediaGivenId) SetUserToMediaGivenID(0);
}

void C_TRoom::SetUserToMediaGivenID(quint64 id)
{
    C_OLKUser* me = LocalUser();
    if (!me || !me->IsMaster() || !RoomServers() || id == m_mediaGivenId) return;
    // The view goes along with the media and comes back afterwards. If the local user 5 leads the
    // view and media are given to 9, the view follows 9; giving to 0 then returns it to 5. Had 5
    // not been leading, it would end at 0.
    SetUserToViewFollowID(id != 0 ? id : (m_selfIsViewLeader ? me->GetID() : 0));
    m_mediaGivenId = id;
    m_settingsChanged = true;
}

void C_TRoom::SetUserToViewFollow(C_OLKUser* user)
{
    SetUserToViewFollowID(user ? user->GetID() : 0);
}

void C_TRoom::SetUserToMediaFollow(C_OLKUser* user)
{
    SetUserToMediaFollowID(user ? user->GetID() : 0);
}

int C_TRoom::GetMaxUser() const
{
    // SetMaxUser takes and returns the raw count, so in a permanent room setting 8 reads back here
    // as 7.
    return static_cast<int>(m_maxUsers) - (m_permanent ? 1 : 0);
}

int C_TRoom::SetMaxUser(int maxUsers)
{
    // Taken as unsigned: a negative count is a very large one, so the limit.
    m_maxUsers = qMin<quint32>(static_cast<quint32>(maxUsers), kSlotCount);
    // Raised without asking for master rights; PublishSettings holds the change back until the
    // local user is master.
    m_settingsChanged = true;
    PublishSpeakerLimit();
    return static_cast<int>(m_maxUsers);
}

int C_TRoom::GetNbUser() const
{
    // The count comes from the last session description and not from the user objects, which
    // outlive a departure.
    return static_cast<int>(m_userCount) - (m_permanent ? 1 : 0);
}

void C_TRoom::SetMagnet(bool on)
{
    // Emitted before the field changes, so a directly connected listener must use the argument and
    // not GetMagnet.
    if (on != m_magnet) emit magnetChanged(on);
    m_magnet = on;
}

// ---- zones, items and lookups -------------------------------------------------------------------

void C_TRoom::PostZoneOpen(quint8 zone, bool open)
{
    C_TMain* main = RoomMain();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(TScriptEvent::SetZoneOpen);
    event.m_value = zone;
    event.m_flag = open;
    events->PostEvent(event);
}

bool C_TRoom::IsTableOpen(int zone) const
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
    // Without a package or script bridge to ask, a table counts as open.
    return bridge ? bridge->IsTableOpen(zone) : true;
}

void C_TRoom::SetCameraSynchObject(quint32 itemId)
{
    C_TMain* main = RoomMain();
    auto* items = main ? main->GetItemManager() : nullptr;
    C_TItem* item = items ? items->GetTableItem(itemId) : nullptr;
    // The item may be null here, when the id is not on the table or there is no item manager.
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->SetCameraSynch(item);
}

void C_TRoom::SetDragContainer(quint32 itemId, int index)
{
    if (index < 0 || index >= C_TEventManager::kDragContainerCount) return;
    C_TMain* main = RoomMain();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    auto* items = main ? main->GetItemManager() : nullptr;
    if (!events) return;
    // An id that is not on the table is stored as 0, so the container never refers to an item that
    // could not be found.
    events->SetDragContainer(index, items && items->GetTableItem(itemId) ? itemId : 0);
}

void C_TRoom::AddDocumentRef(qint32 reference)
{
    if (m_documentRefs.contains(reference)) return;
    m_documentRefs.append(reference);
    // Told once per reference; after RemoveDocRef the same reference counts as new again.
    emit newDocument(static_cast<uint32>(reference));
}

void C_TRoom::RemoveDocRef(qint32 reference)
{
    m_documentRefs.removeAll(reference);
}

void C_TRoom::SetZoneName(quint8 zone, const QString& name)
{
    // A zone without an entry reads as an empty name. Giving it an empty name therefore emits
    // nothing, yet still adds an entry, and the number of entries decides between the two ways of
    // meeting people.
    const bool differs = m_zoneNames.value(zone) != name;
    m_zoneNames.insert(zone, name);
    if (differs) emit ZoneNameChange(zone, name);
}

bool C_TRoom::HasSpectator() const
{
    for (const C_OLKUser* user : m_users)
        if (user && user->GetVideoZone() == 0) return true;
    return false;
}

bool C_TRoom::CanCreateObject() const
{
    if (!m_started) return false;
    // Once any zone has a name, objects can be created just from zone 2 upwards; without named
    // zones the current zone does not matter.
    if (!m_zoneNames.isEmpty() && GetCurrentZone() < 2) return false;
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    // A view with a synchronised camera forbids creation, while having no view does not.
    return !(view && view->IsCameraSynch());
}

// Searches the slots below the current maximum and also finds users who have left, since their
// objects stay. Callers who need somebody present must check the slot status, as
// CheckFollowTargets does.
C_OLKUser* C_TRoom::FindUser(quint64 id) const
{
    const int slotCount = qMin<int>(static_cast<int>(m_maxUsers), kSlotCount);
    for (int slot = 0; slot < slotCount; ++slot) {
        const C_OLKUser* user = m_users[slot];
        if (user && user->GetID() == id) return RoomValidSlot(user->GetSlot()) ? m_users[user->GetSlot()] : nullptr;
    }
    return nullptr;
}

quint8 C_TRoom::GetUserSlotByID(quint64 id) const
{
    const int slotCount = qMin<int>(static_cast<int>(m_maxUsers), kSlotCount);
    for (int slot = 0; slot < slotCount; ++slot)
        if (m_users[slot] && m_users[slot]->GetID() == id) return static_cast<quint8>(slot);
    // A marker is needed because 0 is a valid slot; GetUserSlot turns it into -1 for scripts.
    return kNoSlot;
}

C_OLKUser* C_TRoom::GetMe() const
{
    return LocalUser();
}

qint32 C_TRoom::GetSlotStatus(int slot) const
{
    // A slot number out of range reads like one that no description has mentioned yet.
    return RoomValidSlot(slot) ? m_slotStatus[slot] : kSlotUndescribed;
}

int C_TRoom::GetUserSlot(const QString& idText) const
{
    bool ok = false;
    // Ids are hexadecimal text: "1f" means 31. Text that does not parse gives -1, the same as an
    // unknown id.
    const quint64 id = idText.toULongLong(&ok, 16);
    if (!ok) return -1;
    const quint8 slot = GetUserSlotByID(id);
    return slot == kNoSlot ? -1 : slot;
}

QString C_TRoom::GetUserID(int slot) const
{
    // The two failures differ: a slot out of range gives the text of sixteen f digits, an empty
    // slot gives "0".
    if (!RoomValidSlot(slot)) return QStringLiteral("ffffffffffffffff");
    return m_users[slot] ? m_users[slot]->GetIDText() : QStringLiteral("0");
}

QString C_TRoom::GetUserNickame(int slot) const
{
    return RoomValidSlot(slot) && m_users[slot] ? m_users[slot]->GetName() : QString();
}

C_OLKUser* C_TRoom::GetUserBySlot(int slot) const
{
    return RoomValidSlot(slot) ? m_users[slot] : nullptr;
}

C_OLKUser* C_TRoom::GetUserByID(const QString& idText) const
{
    bool ok = false;
    const quint64 id = idText.toULongLong(&ok, 16);
    return ok ? FindUser(id) : nullptr;
}
