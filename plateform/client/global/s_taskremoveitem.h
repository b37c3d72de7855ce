#pragma once
#include "s_tmessage.h"

// Removal of an item: REMOVE_ITEM (114) for a table item, REMOVE_RES (142) for a resource.
class S_TAskRemoveItem : public S_TMessage
{
public:
    static constexpr quint16 kType = 114;
    static constexpr quint16 kResourceType = 142;
    static constexpr quint32 kBodySize = 4;

    explicit S_TAskRemoveItem(quint16 code = kType);

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;
};
