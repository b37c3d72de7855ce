#pragma once
#include "s_tmessage.h"

// ACK_ALL_TABLE (118): acknowledges the table; no body.
class S_TAckAllTable : public S_TMessage
{
public:
    static constexpr quint16 kType = 118;

    S_TAckAllTable();

    QString ToString() const override;

    // No fields: S_TMessage's body operations, which read and write nothing, serve.
    template <class V>
    void Fields(V&)
    {
    }
};
