/*
 * Carries a room id, a session id, a one-byte result and a byte payload; Fields hands them to a
 * visitor in that order, so the result precedes the payload.
 */
#pragma once
#include "s_tfieldmessage.h"

// SERVER_RET_NEW_SESSION (40).
class S_TServerRetNewSession : public S_TFieldMessage<S_TServerRetNewSession>
{
public:
    static constexpr quint16 kType = 40;

    S_TServerRetNewSession();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("m_room_ID", m_room_ID);
        v.U64("m_session_ID", m_session_ID);
        v.U8("result", result);
        v.Buffer("data", m_data);
    }

    quint64 m_room_ID = 0;
    quint64 m_session_ID = 0;
    quint8 result = 0;
    QByteArray m_data;  // opaque to the client
};
