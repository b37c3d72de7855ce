#pragma once
#include "s_tmessage.h"

#include <QVector>

// SESSION_DESCRIPTION (60): the session and its room, as the server describes them.
class S_TSessionDescription : public S_TMessage
{
public:
    static constexpr quint16 kType = 60;
    // Body bytes besides the name's and the two slot lists' contents.
    static constexpr quint32 kFixedBodySize = 76;

    S_TSessionDescription();

    quint32 GetSize() const override;
    QString ToString() const override;
    // A slot list whose count runs past the end of the body fails the read.
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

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
