#pragma once
#include "s_tbuffmessage.h"

// RET_UPDATE_ITEM (113): an item's new serialised state and its id, as the server passes it on.
class S_TRetUpdateItem : public S_TFieldMessage<S_TRetUpdateItem, S_TBuffMessage>
{
public:
    static constexpr quint16 kType = 113;

    S_TRetUpdateItem();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        S_TBuffMessage::Fields(v);
        v.U32("m_itemID", m_itemID);
    }

    quint32 m_itemID = 0;

protected:
    // For the try-change variant, built as this class and then given its own code.
    explicit S_TRetUpdateItem(quint16 code);
};
