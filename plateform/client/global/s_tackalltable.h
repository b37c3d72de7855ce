#pragma once
#include "s_tfieldmessage.h"

// ACK_ALL_TABLE (118): acknowledges the table; no body.
class S_TAckAllTable : public S_TFieldMessage<S_TAckAllTable>
{
public:
    static constexpr quint16 kType = 118;

    S_TAckAllTable();

    QString ToString() const override;

    template <class V>
    void Fields(V&)
    {
    }
};
