/*
 * Carries a 64-bit session id followed by a 32-bit info code, the order in which Fields hands them
 * to a visitor.
 */
#pragma once
#include "s_tfieldmessage.h"

// SESSION_DISCONNECT (64).
class S_TSessionDisconnect : public S_TFieldMessage<S_TSessionDisconnect>
{
public:
    static constexpr quint16 kType = 64;

    S_TSessionDisconnect();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
        v.U32("info", m_info);
    }

    quint64 session_id = 0;
    quint32 m_info = 0;  // a room-server info code
};
