#pragma once
#include "s_tmessage.h"

// ASK_REMOVE_ITEM: the server's answer to a removal, 115 for a table item, 143 for a resource.
class S_TRetRemoveItem : public S_TMessage
{
public:
    static constexpr quint16 kType = 115;
    static constexpr quint16 kResourceType = 143;
    static constexpr quint32 kBodySize = 4;

    explicit S_TRetRemoveItem(quint16 code = kType);

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;
};
