#pragma once
#include "tslot.h"
#include "c_olkroomitem.h"
#include "s_troominfo.h"
#include "slb_typeid.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

class C_OLKUser;
class C_TItem;
class S_TMessage;
class S_TNewUserDescription;
class S_TSessionDescription;
struct S_TSessionState;
class S_TUserInformations;
class S_TUserRights;

// The names the room's signals carry (registered as meta-types).
typedef quint8 uint8;
typedef quint64 ulong64;
typedef quint32 uint32;

// The room the client is in: its settings (open or locked, password, confidentiality,
// secrecy, capacity, duration), the 120 user slots with one user object each, the zones
// (tables) and the follow modes a master imposes. The room-server manager feeds it the
// session messages; it sends the local user's changes, a master's rights changes and room
// settings back, posts script events and tells the GUI through its signals.
// "Room" is this object itself, bound for scripts.
//
// Threads: everything runs on the GUI thread, except MarkSpeaker and ClearStaleSpeakers,
// which the audio channel calls from its connection thread. Those touch only the speaking
// table, a fixed array of atomic entries the room owns for its whole life; Update folds it
// into the user objects on the GUI thread. No user object is ever reached from another
// thread.
class C_TRoom : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSlotCount = TSlot::kCount;
    static constexpr quint8 kNoSlot = 255;
    // Slot status values.
    static constexpr qint32 kSlotUndescribed = TSlot::UNDESCRIBED;
    static constexpr qint32 kSlotFree = TSlot::FREE;
    static constexpr qint32 kSlotReserved = TSlot::RESERVED;
    static constexpr qint32 kSlotOccupied = TSlot::OCCUPIED;
    // Zones: outside any table, and the scripts' "every zone".
    static constexpr quint8 kZoneDefault = 1;
    static constexpr quint8 kZoneAll = 255;
    static constexpr quint32 kInactivityMs = 14400000;
    static constexpr quint32 kPermanentInactivityMs = 36000000;
    // A speaking mark older than this is cleared.
    static constexpr quint32 kSpeakingHoldMs = 1000;

    // "Room": the one room, never copied or destroyed by scripts, no script constructor.
    static void RegisterScriptClass();

    C_TRoom();
    ~C_TRoom() override;
    C_TRoom(const C_TRoom&) = delete;
    C_TRoom& operator=(const C_TRoom&) = delete;

    // ---- lifecycle ---------------------------------------------------------------------
    // The end of a room: the defaults back (the permanent flag, name, remaining seconds,
    // document references and record stay), the drag containers cleared, roomEnded.
    void Reset();
    // The table of this room is ready.
    void Start();
    // Every core tick; nothing before Start.
    void Update();

    // ---- session messages --------------------------------------------------------------
    void OnSessionDescription(S_TSessionDescription* description);
    // The servers manager's state of the last description.
    void OnSessionDescription(const S_TSessionState& session);
    // The local user, provisionally in slot 0 as owner, until the server announces it.
    void CreateSelfUser();
    void OnNewUser(S_TNewUserDescription* description);
    void UserInformations(S_TUserInformations* informations);
    // USER_RIGHTS (69); other messages are ignored.
    void UserRights(S_TMessage* message);

    // ---- passes of the user model --------------------------------------------------------
    void CheckFollowTargets();
    void PublishSelfChanges();
    void PublishRightsChanges();
    void FlushChangedSlots();
    void NotifyTableNeighbours();

    // VIDEO_RECEIVE with the flag to the video channel; with the flag set also GUI 91.
    void SendVideoReceive(bool on);
    // The back end's record of the room and one extra text; the join also gives the key.
    void SetInfo(const s_TRoomInfo& info, const QString& extraText);
    void SetKey(const QString& key);

    // Speaking marks, from the audio channel's connection thread (any thread): a sound
    // buffer from the user, and the once-a-second clearing of the marks older than 1000 ms.
    void MarkSpeaker(quint64 userId);
    void ClearStaleSpeakers();
    // Now on the speaking clock (milliseconds since the process's base, wrapping 32 bits).
    static quint32 SpeakingNow();
    // Whether the object sits in one of the slots (a room user, not a script's own).
    bool HoldsUser(const C_OLKUser* user) const;

    // The information record of the current room, and its id as the back end numbers it.
    const s_TRoomInfo& GetRoomInfo() const { return m_roomInfo; }
    void SetRoomInfo(const s_TRoomInfo& info) { m_roomInfo = info; }
    qint64 GetRoomId() const { return static_cast<qint64>(m_roomId); }
    void SetRoomId(qint64 id) { m_roomId = static_cast<quint64>(id); }
    QString GetName() const { return m_name; }

    // The room's secrecy levels, as the session description carries them.
    enum Secrecy : quint8 { kSecrecyNone = 0, kSecrecyRestricted = 1, kSecrecyConfidential = 2, kSecrecySecret = 3 };
    quint8 GetSecrecy() const { return static_cast<quint8>(m_secrecy); }

    // ---- zones and lookups ---------------------------------------------------------------
    QMap<quint8, QString> GetZoneNames() const { return m_zoneNames; }
    void PostZoneOpen(quint8 zone, bool open);
    // The current package's script bridge's answer; true without package or bridge.
    bool IsTableOpen(int zone) const;
    QStringList GetZoneParticipants(quint8 zone) const { return m_zoneParticipants.value(zone); }
    // The user object at that user's own slot, searched in the first maxUsers slots.
    C_OLKUser* FindUser(quint64 id) const;
    quint8 GetUserSlotByID(quint64 id) const;
    // The local user's zone as last published (1 after a reset), for the whole program.
    static quint8 GetCurrentZone() { return s_currentZone.load(std::memory_order_relaxed); }
    quint64 GetOwnerID() const { return m_ownerId; }
    quint64 GetViewFollowID() const { return m_viewFollowId; }
    quint64 GetMediaFollowID() const { return m_mediaFollowId; }
    quint64 GetMediaGivenID() const { return m_mediaGivenId; }
    bool IsSettingsChanged() const { return m_settingsChanged; }
    QString GetPassword() const { return m_password; }
    bool GetPasswordProtected() const { return m_passwordProtected; }
    QList<qint32> GetDocumentRefs() const { return m_documentRefs; }

    // ---- script methods of "Room" --------------------------------------------------------
    bool GetOpen() const { return m_open; }
    void SetOpen(bool open);
    void SetRoomPassword(bool on, const QString& password);
    bool GetConfidential() const { return m_confidential; }
    void SetConfidential(bool on);
    void SetSecrecy(qint8 level);
    // maxUsers, one less in a permanent room.
    int GetMaxUser() const;
    // The value taken as unsigned, at most 120; marks the settings changed; the stored value.
    int SetMaxUser(int maxUsers);
    // userCount, one less in a permanent room.
    int GetNbUser() const;
    int GetDuration() const { return static_cast<int>(m_duration); }
    int GetRemainingSec() const { return m_remainingSec; }
    void SetRemainingSec(int seconds) { m_remainingSec = seconds; }
    int GetInactivityBeforeEndSession() const { return static_cast<int>(m_inactivityMs); }
    void SetInactivityBeforeEndSession(int ms) { m_inactivityMs = static_cast<quint32>(ms); }
    int GetZoneSlotCount() const { return m_zoneSlotCount; }
    void SetZoneSlotCount(int count) { m_zoneSlotCount = count; }
    // The table's magnet-grid switch; magnetChanged on a change.
    bool GetMagnet() const { return m_magnet; }
    void SetMagnet(bool on);
    bool GetSequentialSit() const { return m_sequentialSit; }
    void SetSequentialSit(bool on) { m_sequentialSit = on; }
    void AllowSelfCamRemove(bool on) { m_allowSelfCamRemove = on; }
    bool IsSelfCamRemoveAllowed() const { return m_allowSelfCamRemove; }
    bool IsStarted() const { return m_started; }
    bool IsPermanent() const { return m_permanent; }
    QString GetKey() const { return m_key; }
    QString GetOwnerId() const { return QString::number(m_ownerId, 16); }
    C_OLKRoomItem GetInfo() const { return C_OLKRoomItem(m_roomInfo, m_infoText); }
    void SetInfo(const C_OLKRoomItem& item) { SetInfo(item.GetInfo(), item.GetExtraText()); }
    QString GetCode() const;
    void Join(const QString& code);
    void JoinByLink();
    void AskToSave();
    void CreateWebcamSnapshot();
    // A room link from begin ("yyyy.MM.dd hh:mm", local time) for the seconds given; empty
    // on a begin that does not parse (ERROR line, no request) or a back-end error (GUI 93).
    QString CreateLink(const QString& begin, int seconds, const QString& comment);
    // The same for any room by its id (a room entry's "CreateLink"). A success without a link
    // counts as the unusable answer 666.
    static QString CreateRoomLink(const QString& roomId, const QString& begin, int seconds, const QString& comment);
    void Kick(C_OLKUser* user);
    void KickUserID(quint64 id);
    C_OLKUser* GetUserToViewFollow() const { return m_viewFollowId ? FindUser(m_viewFollowId) : nullptr; }
    C_OLKUser* GetUserToMediaFollow() const { return m_mediaFollowId ? FindUser(m_mediaFollowId) : nullptr; }
    C_OLKUser* GetUserToMediaGiven() const { return m_mediaGivenId ? FindUser(m_mediaGivenId) : nullptr; }
    void SetUserToViewFollow(C_OLKUser* user);
    void SetUserToMediaFollow(C_OLKUser* user);
    void SetUserToViewFollowID(quint64 id);
    void SetUserToMediaFollowID(quint64 id);
    void SetUserToMediaGivenID(quint64 id);
    void SetCameraSynchObject(quint32 itemId);
    // Indexes 0 to 8; any other is ignored.
    void SetDragContainer(quint32 itemId, int index);
    void AddDocumentRef(qint32 reference);
    void RemoveDocRef(qint32 reference);
    QString GetZoneName(quint8 zone) const { return m_zoneNames.value(zone); }
    void SetZoneName(quint8 zone, const QString& name);
    void emitZoneOpenStatus(quint8 zone, bool open) { emit ZoneStatusChange(zone, open); }
    bool HasSpectator() const;
    bool CanCreateObject() const;
    // The user object at the local slot; null without a room-server manager or slot.
    C_OLKUser* GetMe() const;
    void SetMe(C_OLKUser*) {}
    qint32 GetSlotStatus(int slot) const;
    int GetUserSlot(const QString& idText) const;
    QString GetUserID(int slot) const;
    QString GetUserNickame(int slot) const;
    C_OLKUser* GetUserBySlot(int slot) const;
    C_OLKUser* GetUserByID(const QString& idText) const;

signals:
    void slotChanged(uint8 slot);
    void userChanged(ulong64 userId);
    void meChanged();
    void zoneChanged(uchar zone);
    void roomStarted();
    void roomDoorChanged(bool open);
    void roomPwdChanged(bool passwordProtected);
    void confidentialChanged(bool confidential);
    void secrecyChanged(signed char level);
    void forceFollowChanged(ulong64 viewId, ulong64 mediaId);
    void GiveMediaFollowChanged(ulong64 userId);
    void roomEnded();
    void magnetChanged(bool on);
    void UserNumberChanged();
    void ZoneNameChange(uint8 zone, QString name);
    void ZoneStatusChange(uint8 zone, bool open);
    void newDocument(uint32 reference);

private:
    // Tests set what a session description would bring without one; nothing else writes it.
    friend class C_TRoomProbe;

    // One entry per slot, shared with the audio channel's thread. The occupant is written by
    // the GUI thread only; the mark and its changed flag by both.
    struct S_TSpeakerEntry
    {
        std::atomic<quint64> occupant{0};
        std::atomic<quint32> since{0};  // 0: silent
        std::atomic<bool> changed{false};
    };

    // "SetMaxUser" answers nothing to scripts.
    void SetMaxUserNoResult(int maxUsers) { SetMaxUser(maxUsers); }
    // The local user's object when it occupies the local slot, else null.
    C_OLKUser* LocalUser() const;
    quint64 LocalUserId() const;
    bool IsLocal(const C_OLKUser* user) const;
    void QueueSlot(int slot);
    void SetSlotStatus(int slot, qint32 status);
    void PublishOccupant(int slot, quint64 id);
    void PublishSpeakerLimit();
    void FoldSpeakers();
    void UserPass();
    void PublishSettings();
    void AnnounceMet(const C_OLKUser* user);
    void AnnounceUser(C_OLKUser* user);
    void AddParticipant(quint8 zone, const C_OLKUser* user);
    void PostEvent(int type, quint64 userId, int value = 0, quint64 userId2 = 0, bool flag = false);
    void SendToChannels(S_TMessage* message, std::initializer_list<int> channels);
    void DeleteUsers();

    QString m_name;
    QString m_key;
    quint64 m_roomId = 0;
    bool m_open = true;
    bool m_passwordProtected = false;
    QString m_password;
    bool m_permanent = false;
    bool m_confidential = false;
    bool m_sequentialSit = false;
    bool m_allowSelfCamRemove = true;
    bool m_needRoomInfo = true;
    qint8 m_secrecy = 0;
    quint32 m_maxUsers = kSlotCount;
    quint64 m_ownerId = 0;
    quint32 m_duration = 0;
    quint32 m_userCount = 0;
    quint64 m_viewFollowId = 0;
    quint64 m_mediaFollowId = 0;
    quint64 m_mediaGivenId = 0;
    quint64 m_postedViewFollowId = 0;
    quint64 m_postedMediaFollowId = 0;
    quint64 m_postedMediaGivenId = 0;
    qint64 m_zoneChangeMs = 0;
    qint32 m_remainingSec = 0;
    QList<quint8> m_changedSlots;
    quint32 m_inactivityMs = kInactivityMs;
    QList<qint32> m_documentRefs;
    C_OLKUser* m_users[kSlotCount] = {};  // owned
    qint32 m_slotStatus[kSlotCount] = {};
    s_TRoomInfo m_roomInfo;
    QString m_infoText;
    qint32 m_zoneSlotCount = 12;
    QMap<quint8, QString> m_zoneNames;
    QMap<quint8, QStringList> m_zoneParticipants;
    bool m_settingsChanged = false;
    bool m_started = false;
    bool m_magnet = false;
    bool m_selfIsViewLeader = false;

    S_TSpeakerEntry m_speakers[kSlotCount];
    std::atomic<int> m_speakerLimit{kSlotCount};  // slots the clearing looks at

    static inline std::atomic<quint8> s_currentZone{kZoneDefault};
};
OLK_TYPE_NAME(C_TRoom, "class C_TRoom")
