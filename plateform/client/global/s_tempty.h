#pragma once
#include "s_tmessage.h"

// EMPTY (0): no body.
class S_TEmpty : public S_TMessage
{
public:
    static constexpr quint16 kType = 0;

    S_TEmpty();

    QString ToString() const override;

    // No fields: S_TMessage's body operations, which read and write nothing, serve.
    template <class V>
    void Fields(V&)
    {
    }
};
