/*
 * Carries a single 64-bit user id, zero until set, which Fields hands to its visitor.
 */
#pragma once
#include "s_tfieldmessage.h"

// SESSION_KICK_BY_MASTER (82).
class S_TSessionKick : public S_TFieldMessage<S_TSessionKick>
{
public:
    static constexpr quint16 kType = 82;

    S_TSessionKick();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("m_uidToKick", m_uidToKick);
    }

    quint64 m_uidToKick = 0;
};
