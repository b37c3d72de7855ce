#pragma once
#include "s_troominfo.h"

#include <QString>
#include <QtGlobal>

class S_TMessage;
class S_TNewUserDescription;
class S_TSessionDescription;
class S_TUserInformations;

// The room model: the current room's users and settings. The body is a stand-in until rooms
// are built: in the program it has no users (a count of 0, the local user not counted), and
// its calls are traced.
class C_TRoom
{
public:
    Q_DISABLE_COPY(C_TRoom)
    C_TRoom() = default;
    ~C_TRoom();

    void Start();
    // Counted, not traced: it runs in every step while a package runs.
    void Update() { ++m_updateCount; }
    int GetUpdateCount() const { return m_updateCount; }
    void Reset();

    // The room's part of the session messages; each records its call until rooms are built.
    // CreateSelfUser puts the local user into slot 0 as the owner.
    void CreateSelfUser();
    void UserRights(S_TMessage* message);
    void OnSessionDescription(S_TSessionDescription* description);
    void OnNewUser(S_TNewUserDescription* description);
    void UserInformations(S_TUserInformations* informations);

    // Not traced: the update step reads them.
    int GetUserCount() const;
    // Whether the user count includes the local user.
    bool CountsLocalUser() const;

    // VIDEO_RECEIVE with the flag to the video channel; with the flag set also GUI 91.
    void SendVideoReceive(bool on);
    // The back end's record of the room and one extra text; the join also gives the key.
    void SetInfo(const s_TRoomInfo& info, const QString& extraText);
    void SetKey(const QString& key);

    // Speaking marks, from the audio channel's connection thread (any thread): a sound
    // buffer from the user, and the once-a-second clearing of the marks older than 1000 ms.
    void MarkSpeaker(quint64 userId);
    void ClearStaleSpeakers();

    // The information record of the current room, and its id as the back end numbers it.
    const s_TRoomInfo& GetRoomInfo() const { return m_roomInfo; }
    void SetRoomInfo(const s_TRoomInfo& info) { m_roomInfo = info; }
    qint64 GetRoomId() const { return m_roomId; }
    void SetRoomId(qint64 id) { m_roomId = id; }

    // The table's magnet-grid switch.
    bool GetMagnet() const { return m_magnet; }
    void SetMagnet(bool on) { m_magnet = on; }

    // The room's secrecy levels, as the session description carries them.
    enum Secrecy : quint8 { kSecrecyNone = 0, kSecrecyRestricted = 1, kSecrecyConfidential = 2, kSecrecySecret = 3 };
    // The room's secrecy level (Secrecy). Not traced; the stand-in's room has none.
    quint8 GetSecrecy() const;

private:
    int m_updateCount = 0;
    s_TRoomInfo m_roomInfo;
    qint64 m_roomId = 0;
    bool m_magnet = false;
};
