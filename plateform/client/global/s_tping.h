#pragma once
#include "s_tmessage.h"

// PING (1): no body.
class S_TPing : public S_TMessage
{
public:
    static constexpr quint16 kType = 1;

    S_TPing();

    QString ToString() const override;

    // No fields: S_TMessage's body operations, which read and write nothing, serve.
    template <class V>
    void Fields(V&)
    {
    }
};
