#pragma once
#include "s_tfieldmessage.h"

#include <QVector>

// SESSION_DESCRIPTION (60): the session and its room, as the server describes them.
class S_TSessionDescription : public S_TFieldMessage<S_TSessionDescription>
{
public:
    static constexpr quint16 kType = 60;

    S_TSessionDescription();

    QString ToString() const override;

    // A slot list whose count runs past the end of the body fails the read.
    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
        v.U64("room_id", m_roomId);
        v.U64("owner_id", owner_id);
        v.String("name", name);
        v.U16("max_user", max_user);
        v.U16("nb_user", nb_user);
        v.U64("view_follow_id", m_viewFollowId);
        v.U64("media_follow_id", m_mediaFollowId);
        v.U64("media_given_id", m_mediaGivenId);
        v.U64("created_time", created_time);
        v.U32("duration", duration);
        v.Bool("open", open);
        v.Bool("password_protected", m_passwordProtected);
        v.Bool("confidential", m_confidential);
        v.U8("secrecy", m_secrecy);
        v.U8("reserved", m_reserved);
        v.Bool("m_permanent", m_permanent);
        v.List("reserved_slots", m_reservedSlots);
        v.List("occupied_slots", m_occupiedSlots);
    }

    quint64 session_id = 0;
    quint64 m_roomId = 0;
    quint64 owner_id = 0;          // the room owner's user id
    QString name;                  // the room name
    quint16 max_user = 0;
    quint16 nb_user = 0;
    quint64 m_viewFollowId = 0;    // the user everybody's view follows, 0 for none
    quint64 m_mediaFollowId = 0;   // the user whose media everybody follows, 0 for none
    quint64 m_mediaGivenId = 0;    // the user the media was given to, 0 for none
    quint64 created_time = 0;
    quint32 duration = 0;
    bool open = true;
    bool m_passwordProtected = false;
    bool m_confidential = false;
    quint8 m_secrecy = 0;          // the room's secrecy level
    quint8 m_reserved = 0;         // carried through unchanged, no other use
    bool m_permanent = false;
    QVector<quint8> m_reservedSlots;  // user slot numbers, one byte each on the wire
    QVector<quint8> m_occupiedSlots;
};
