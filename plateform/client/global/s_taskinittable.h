#pragma once
#include "s_tfieldmessage.h"

// ASK_INIT_TABLE (116): asks for the whole table at its start; no body.
class S_TAskInitTable : public S_TFieldMessage<S_TAskInitTable>
{
public:
    static constexpr quint16 kType = 116;

    S_TAskInitTable();

    QString ToString() const override;

    template <class V>
    void Fields(V&)
    {
    }
};
