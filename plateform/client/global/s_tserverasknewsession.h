/*
 * Carries a room id, a session id and a byte payload, which Fields hands in that order to whatever
 * visitor it is given.
 */
#pragma once
#include "s_tfieldmessage.h"

// SERVER_ASK_NEW_SESSION (39).
class S_TServerAskNewSession : public S_TFieldMessage<S_TServerAskNewSession>
{
public:
    static constexpr quint16 kType = 39;

    S_TServerAskNewSession();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("m_room_ID", m_room_ID);
        v.U64("m_session_ID", m_session_ID);
        v.Buffer("data", m_data);
    }

    quint64 m_room_ID = 0;
    quint64 m_session_ID = 0;
    QByteArray m_data;  // opaque to the client
};
