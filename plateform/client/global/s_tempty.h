#pragma once
#include "s_tfieldmessage.h"

// EMPTY (0): no body.
class S_TEmpty : public S_TFieldMessage<S_TEmpty>
{
public:
    static constexpr quint16 kType = 0;

    S_TEmpty();

    QString ToString() const override;

    template <class V>
    void Fields(V&)
    {
    }
};
