#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"

#include <QColor>
#include <QString>
#include <QtGlobal>

// One participant of the current room, as the room keeps it per occupied slot and the
// scripts see it ("User"). The room fills it from the servers' messages; the setters mark
// what the room's next update sends (the info mark for the local user's own changes, the
// rights mark for the rights a master changes) or announces (the speaking mark). Tracked:
// a script's reference to a room user the room deleted is refused as an invalid object.
// GUI thread only.
class C_OLKUser : public OLK::Tracked
{
public:
    static void RegisterScriptClass();

    C_OLKUser() = default;
    virtual ~C_OLKUser() = default;
    C_OLKUser(const C_OLKUser&) = delete;
    C_OLKUser& operator=(const C_OLKUser&) = delete;

    // ---- zones (virtual: the script calls go through them) ------------------------------
    // Both video zones; the info mark when either differs.
    virtual void SetVideoZone(quint8 zone);
    // The show zone when show and receive zones are equal, else 0.
    virtual quint8 GetVideoZone() const;
    virtual void SetVideoShowZone(quint8 zone);
    virtual quint8 GetVideoShowZone() const { return m_videoShowZone; }
    virtual void SetVideoReceiveZone(quint8 zone);
    virtual quint8 GetVideoReceiveZone() const { return m_videoReceiveZone; }
    // The table the user sits at; a change is logged "C_OLKUser::SetActionZone > <zone>".
    virtual void SetActionZone(quint8 zone);
    virtual quint8 GetActionZone() const { return m_actionZone; }
    // Does nothing: the rights value is the server's.
    virtual void SetRights(int) {}

    // ---- identity ------------------------------------------------------------------------
    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QString GetContact() const { return m_contact; }
    void SetContact(const QString& contact) { m_contact = contact; }
    // The id in lower-case hexadecimal.
    QString GetIDText() const { return m_idText; }
    quint64 GetID() const { return m_id; }
    // The id and its text.
    void SetUserID(quint64 id);
    // The script's "SetID": the id is the servers' and stays.
    void SetID(const QString&) {}
    int GetSlot() const { return m_slot; }
    void SetSlot(int slot) { m_slot = slot; }
    // The local client's user id as the room-server manager reports it; 0 without one.
    bool IsMe() const;
    // "<name> (<contact>)", as the zone participants list users.
    QString GetParticipantText() const;

    bool IsOwner() const { return m_owner; }
    void SetOwner(bool on) { m_owner = on; }
    bool IsMaster() const { return m_master; }
    // The rights mark on a change; an owner's master flag cannot be cleared.
    void SetMaster(bool on);
    // As the servers' USER_RIGHTS applies it: a change marks rights.
    bool IsAnimator() const { return m_animator; }
    void SetAnimator(bool on);
    bool IsBot() const { return m_bot; }
    void SetBot(bool on) { m_bot = on; }
    bool IsDevice() const { return m_device; }
    void SetDevice(bool on) { m_device = on; }
    bool IsGuest() const { return m_guest; }
    void SetGuest(bool on) { m_guest = on; }
    bool IsExternalGuest() const { return m_externalGuest; }
    quint8 GetRights() const { return m_rights; }
    void SetRightsByte(quint8 rights) { m_rights = rights; }
    QColor GetColor() const { return m_color; }

    // ---- zones the user talks and listens to (positions 1 to 4) ---------------------------
    quint8 GetListeningZone(int position) const;
    void SetListeningZone(int position, quint8 zone);
    quint8 GetSpeakingZone(int position) const;
    void SetSpeakingZone(int position, quint8 zone);
    // Zones 1 to 4 in the bytes of one word, zone 1 lowest.
    quint32 GetListeningZones() const;
    quint32 GetSpeakingZones() const;
    quint64 GetFollowingUId() const { return m_followingUId; }
    void SetFollowingUId(quint64 id) { m_followingUId = id; }

    // ---- webcam and hand -----------------------------------------------------------------
    qint32 GetWebcamID() const { return m_webcamId; }
    // The info mark on a change; 0 also drops the previous webcam's video resource.
    void SetWebcamID(qint32 id);
    bool GetHandUp() const { return m_handUp; }
    // The info mark on a change; raising it logs "SCRIPT_USAGE" "Hand up" to the back end.
    void SetHandUp(bool up);

    // ---- rights (each marks rights on a change) -----------------------------------------
    bool GetMicEnabled() const { return m_micEnabled; }
    // For the local user with an audio engine, also S_SetAllowMic.
    void SetMicEnabled(bool on);
    bool GetSpeakerEnabled() const { return m_speakerEnabled; }
    // For the local user with an audio engine, also S_SetAllowSpeaker.
    void SetSpeakerEnabled(bool on);
    bool GetWebcamEnabled() const { return m_webcamEnabled; }
    // For the local user, also C_TVideoManager::EnableWebcam.
    void SetWebcamEnabled(bool on);
    bool GetChatEnabled() const { return m_chatEnabled; }
    void SetChatEnabled(bool on);
    bool GetHandEnabled() const { return m_handEnabled; }
    void SetHandEnabled(bool on);
    bool GetAvatarEnabled() const { return m_avatarEnabled; }
    void SetAvatarEnabled(bool on);

    QString GetAvatarSHA() const { return m_avatarSha; }
    void SetAvatarSHA(const QString& sha) { m_avatarSha = sha; }
    QString GetWebcamSHA() const { return m_webcamSha; }
    void SetWebcamSHA(const QString& sha) { m_webcamSha = sha; }
    // Slot + 10 (avatar) and slot + 200 (cached webcam picture) when the resource manager
    // holds that resource; 0 for a slot outside 0 to 119, which names no user's picture.
    int GetAvatarResID() const;
    void SetAvatarResID(int) {}
    int GetWebcamResID() const;
    void SetWebcamResID(int) {}

    // ---- room operations on this user ------------------------------------------------------
    // Whether this user hears other: other is the room's media follow or media given, or
    // one of its talk zones is one of this user's listen zones. False for none.
    bool IsListening(C_OLKUser* other) const;
    // The master hands the room's microphone to this user (true) or takes it back (false).
    void GiveMic(bool give);
    // The contact panel's private chat with this user, and the scripts' "ChatClicked".
    void TchatWith();
    // The window's menu for this room user (CORE_USER_MENU with the id text).
    void ShowMenu();
    // A system message to this user on the logical channel.
    void SendSystemMessage(const QString& text);

    // ---- speaking ------------------------------------------------------------------------
    // Milliseconds since the process's speaking base when the user last spoke; 0 silent.
    quint32 GetSpeaking() const { return m_speakingSince; }
    // A room user marks its slot's entry (true) and leaves the clearing to the room's
    // 1000 ms rule; an object outside the room applies the rule to its own field.
    void SetSpeaking(bool speaking);
    // The room's fold of the speaking table: the mark as the media thread left it, and the
    // speaking mark set.
    void ApplySpeaking(quint32 since);

    // ---- marks the room reads and clears -------------------------------------------------
    bool IsRightsChanged() const { return m_rightsChanged; }
    void SetRightsChanged(bool on) { m_rightsChanged = on; }
    bool IsSelfChanged() const { return m_selfChanged; }
    void SetSelfChanged(bool on) { m_selfChanged = on; }
    bool IsSpeakingChanged() const { return m_speakingChanged; }
    void SetSpeakingChanged(bool on) { m_speakingChanged = on; }

private:
    QString m_name;
    QString m_contact;
    QString m_idText;
    QString m_avatarSha;
    QString m_webcamSha;
    QColor m_color{255, 255, 255, 255};
    qint32 m_webcamId = 0;
    quint8 m_listenZones[4] = {1, 0, 0, 0};
    quint8 m_talkZones[4] = {1, 0, 0, 0};
    quint8 m_videoShowZone = 1;
    quint8 m_videoReceiveZone = 1;
    quint8 m_actionZone = 1;
    quint64 m_id = 0;
    int m_slot = -1;
    bool m_owner = false;
    bool m_master = false;
    bool m_animator = false;
    bool m_bot = false;
    bool m_device = false;
    bool m_guest = false;
    bool m_externalGuest = false;  // nothing sets it
    quint8 m_rights = 0;
    bool m_handUp = false;
    bool m_micEnabled = true;
    bool m_speakerEnabled = true;
    bool m_webcamEnabled = true;
    bool m_chatEnabled = true;
    bool m_handEnabled = true;
    bool m_avatarEnabled = true;
    quint32 m_speakingSince = 0;
    quint64 m_followingUId = 0;
    bool m_rightsChanged = false;
    bool m_selfChanged = false;
    bool m_speakingChanged = false;
};
OLK_TYPE_NAME(C_OLKUser, "class C_OLKUser")
