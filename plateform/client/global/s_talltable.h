#pragma once
#include "s_tbuffmessage.h"

// ALL_TABLE (117): the whole table, as two long arrays one after the other: the items, then the resources.
class S_TAllTable : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 117;

    S_TAllTable();

    QString ToString() const override;
};
