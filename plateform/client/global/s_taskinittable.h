#pragma once
#include "s_tmessage.h"

// ASK_INIT_TABLE (116): asks for the whole table at its start; no body.
class S_TAskInitTable : public S_TMessage
{
public:
    static constexpr quint16 kType = 116;

    S_TAskInitTable();

    QString ToString() const override;

    // No fields: S_TMessage's body operations, which read and write nothing, serve.
    template <class V>
    void Fields(V&)
    {
    }
};
