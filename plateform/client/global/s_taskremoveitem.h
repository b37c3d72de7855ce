#pragma once
#include "s_tfieldmessage.h"

// Removal of an item: REMOVE_ITEM (114) for a table item, REMOVE_RES (142) for a resource.
class S_TAskRemoveItem : public S_TFieldMessage<S_TAskRemoveItem>
{
public:
    static constexpr quint16 kType = 114;
    static constexpr quint16 kResourceType = 142;

    explicit S_TAskRemoveItem(quint16 code = kType);

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_itemID", m_itemID);
    }

    quint32 m_itemID = 0;
};
