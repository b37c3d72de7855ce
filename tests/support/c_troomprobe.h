#pragma once
#include "c_tmain.h"
#include "c_olkuser.h"
#include "c_troom.h"

// What tests set of the room directly: the fields a session description would bring,
// without one.
class C_TRoomProbe
{
public:
    static C_TRoom* Room() { return C_TMain::Get() ? C_TMain::Get()->GetRoom() : nullptr; }
    static void SetSecrecy(C_TRoom& room, qint8 level) { room.m_secrecy = level; }
    static void SetPermanent(C_TRoom& room, bool on) { room.m_permanent = on; }
    static void SetName(C_TRoom& room, const QString& name) { room.m_name = name; }
    static void SetStarted(C_TRoom& room, bool on) { room.m_started = on; }
    // The local user's action zone, as the zone change publishes it, and no named zones.
    static void SetCurrentZone(quint8 zone) { C_TRoom::s_currentZone.store(zone); }
    static void ClearZoneNames(C_TRoom& room) { room.m_zoneNames.clear(); }
    static QList<quint8> ChangedSlots(const C_TRoom& room) { return room.m_changedSlots; }
    static bool NeedsRoomInfo(const C_TRoom& room) { return room.m_needRoomInfo; }
    // No room-record request at the next description.
    static void SkipRoomInfo(C_TRoom& room) { room.m_needRoomInfo = false; }
    static qint64 ZoneChangeMs(const C_TRoom& room) { return room.m_zoneChangeMs; }
    static quint32 SpeakingSince(const C_TRoom& room, int slot) { return room.m_speakers[slot].since.load(); }
    // Every mark and user silent, with nothing left to announce.
    static void SilenceSpeakers(C_TRoom& room)
    {
        for (int slot = 0; slot < C_TRoom::kSlotCount; ++slot) {
            room.m_speakers[slot].since.store(0);
            room.m_speakers[slot].changed.store(false);
            if (C_OLKUser* user = room.m_users[slot]) {
                user->ApplySpeaking(0);
                user->SetSpeakingChanged(false);
            }
        }
    }
    static quint64 Occupant(const C_TRoom& room, int slot) { return room.m_speakers[slot].occupant.load(); }
};
