/*
 * Carries a single 64-bit session id, zero until set, which Fields hands to whatever visitor it is
 * given.
 */
#pragma once
#include "s_tfieldmessage.h"

// SESSION_ASK_DESCRIPTION (59).
class S_TSessionAskDescription : public S_TFieldMessage<S_TSessionAskDescription>
{
public:
    static constexpr quint16 kType = 59;

    S_TSessionAskDescription();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
    }

    quint64 session_id = 0;
};
