#pragma once
#include "s_tmessage.h"

// PONG (2): no body.
class S_TPong : public S_TMessage
{
public:
    static constexpr quint16 kType = 2;

    S_TPong();

    QString ToString() const override;

    // No fields: S_TMessage's body operations, which read and write nothing, serve.
    template <class V>
    void Fields(V&)
    {
    }
};
