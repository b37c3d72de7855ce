/*
 * Carries a single 64-bit session id, zero until set, which Fields hands to its visitor.
 */
#pragma once
#include "s_tfieldmessage.h"

// SESSION_DESTROY (66).
class S_TSessionDestroy : public S_TFieldMessage<S_TSessionDestroy>
{
public:
    static constexpr quint16 kType = 66;

    S_TSessionDestroy();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
    }

    quint64 session_id = 0;
};
