#pragma once
#include "s_tbuffmessage.h"

// RET_ADD_ITEM: the added item's record, 111 for a table item, 141 for a resource.
class S_TRetAddItem : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 111;
    static constexpr quint16 kResourceType = 141;

    explicit S_TRetAddItem(quint16 code = kType);

    QString ToString() const override;
};
