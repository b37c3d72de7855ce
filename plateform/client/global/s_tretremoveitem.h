#pragma once
#include "s_tfieldmessage.h"

// ASK_REMOVE_ITEM: the server's answer to a removal, 115 for a table item, 143 for a resource.
class S_TRetRemoveItem : public S_TFieldMessage<S_TRetRemoveItem>
{
public:
    static constexpr quint16 kType = 115;
    static constexpr quint16 kResourceType = 143;

    explicit S_TRetRemoveItem(quint16 code = kType);

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_itemID", m_itemID);
    }

    quint32 m_itemID = 0;
};
