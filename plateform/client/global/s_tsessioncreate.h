/*
 * Carries a single 64-bit session id, zero until set, which Fields hands to its visitor.
 */
#pragma once
#include "s_tfieldmessage.h"

// SESSION_CREATE (62).
class S_TSessionCreate : public S_TFieldMessage<S_TSessionCreate>
{
public:
    static constexpr quint16 kType = 62;

    S_TSessionCreate();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
    }

    quint64 session_id = 0;
};
