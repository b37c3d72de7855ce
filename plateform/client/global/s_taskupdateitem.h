#pragma once
#include "s_tbuffmessage.h"

// ASK_UPDATE_ITEM (112): an item's serialised state (a change record or a full record) and its id.
class S_TAskUpdateItem : public S_TFieldMessage<S_TAskUpdateItem, S_TBuffMessage>
{
public:
    static constexpr quint16 kType = 112;

    S_TAskUpdateItem();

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
    explicit S_TAskUpdateItem(quint16 code);
};
