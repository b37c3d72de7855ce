#pragma once
#include "s_titemmessage.h"

// ASK_ADD_ITEM: 110 for a table item, 140 for a resource item; the message carries the new
// item's record.
class S_TAskAddItem : public S_TItemMessage
{
public:
    static constexpr quint16 kType = 110;
    static constexpr quint16 kResourceType = 140;

    explicit S_TAskAddItem(quint16 code = kType);

    QString ToString() const override;
};
