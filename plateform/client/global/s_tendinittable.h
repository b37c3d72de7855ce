#pragma once
#include "s_tfieldmessage.h"

// END_INIT_TABLE (119): ends the table's start; no body.
class S_TEndInitTable : public S_TFieldMessage<S_TEndInitTable>
{
public:
    static constexpr quint16 kType = 119;

    S_TEndInitTable();

    QString ToString() const override;

    template <class V>
    void Fields(V&)
    {
    }
};
