#pragma once
#include "s_tmessage.h"

// END_INIT_TABLE (119): ends the table's start; no body.
class S_TEndInitTable : public S_TMessage
{
public:
    static constexpr quint16 kType = 119;

    S_TEndInitTable();

    QString ToString() const override;

    // No fields: S_TMessage's body operations, which read and write nothing, serve.
    template <class V>
    void Fields(V&)
    {
    }
};
