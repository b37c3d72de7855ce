#pragma once
#include "s_tfieldmessage.h"

// PONG (2): no body.
class S_TPong : public S_TFieldMessage<S_TPong>
{
public:
    static constexpr quint16 kType = 2;

    S_TPong();

    QString ToString() const override;

    template <class V>
    void Fields(V&)
    {
    }
};
