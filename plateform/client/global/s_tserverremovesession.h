/*
 * Carries a single 64-bit session id, zero until set, which Fields hands to whatever visitor it is
 * given.
 */
#pragma once
#include "s_tfieldmessage.h"

// SERVER_REMOVE_SESSION (38).
class S_TServerRemoveSession : public S_TFieldMessage<S_TServerRemoveSession>
{
public:
    static constexpr quint16 kType = 38;

    S_TServerRemoveSession();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("m_session_ID", m_session_ID);
    }

    quint64 m_session_ID = 0;
};
