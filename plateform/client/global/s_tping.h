#pragma once
#include "s_tfieldmessage.h"

// PING (1): no body.
class S_TPing : public S_TFieldMessage<S_TPing>
{
public:
    static constexpr quint16 kType = 1;

    S_TPing();

    QString ToString() const override;

    template <class V>
    void Fields(V&)
    {
    }
};
