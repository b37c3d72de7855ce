#pragma once
#include "tslot.h"
#include "s_tsessiondescription.h"

#include <QSet>

// What the last SESSION_DESCRIPTION said, read once. The servers manager keeps it and hands it
// to the room, which takes its own settings from it (and changes them on its owner's orders
// afterwards).
struct S_TSessionState
{
    // User counts are capped to the slots there are.
    static constexpr quint32 kSlotCount = TSlot::kCount;

    static S_TSessionState FromDescription(const S_TSessionDescription& description)
    {
        S_TSessionState state;
        state.m_roomId = description.m_roomId;
        state.m_ownerId = description.owner_id;
        state.m_maxUsers = description.max_user;
        state.m_userCount = qMin<quint32>(description.nb_user, kSlotCount);
        state.m_viewFollowId = description.m_viewFollowId;
        state.m_mediaFollowId = description.m_mediaFollowId;
        state.m_mediaGivenId = description.m_mediaGivenId;
        state.m_createdTime = description.created_time;
        state.m_duration = description.duration;
        state.m_open = description.open;
        state.m_passwordProtected = description.m_passwordProtected;
        state.m_confidential = description.m_confidential;
        state.m_secrecy = description.m_secrecy;
        state.m_permanent = description.m_permanent;
        for (quint8 slot : description.m_reservedSlots) state.m_reservedSlots.insert(slot);
        for (quint8 slot : description.m_occupiedSlots) state.m_occupiedSlots.insert(slot);
        state.m_occupiedListLength = description.m_occupiedSlots.size();
        return state;
    }

    quint64 m_roomId = 0;
    quint64 m_ownerId = 0;
    quint32 m_maxUsers = 0;   // as the server sent it
    quint32 m_userCount = 0;  // at most kSlotCount
    quint64 m_viewFollowId = 0;
    quint64 m_mediaFollowId = 0;
    quint64 m_mediaGivenId = 0;
    quint64 m_createdTime = 0;
    quint32 m_duration = 0;  // seconds
    bool m_open = false;
    bool m_passwordProtected = false;
    bool m_confidential = false;
    quint8 m_secrecy = 0;
    bool m_permanent = false;
    // Slot numbers as listed; 120 and above name no slot, and the readers look at slots below.
    QSet<int> m_reservedSlots;
    QSet<int> m_occupiedSlots;
    int m_occupiedListLength = 0;  // the occupied list's length, repeats counted
};
