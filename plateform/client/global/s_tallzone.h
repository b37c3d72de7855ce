#pragma once
#include "s_tbuffmessage.h"

// ALL_ZONE (120): one long array holding the items of the zones.
class S_TAllZone : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 120;

    S_TAllZone();

    QString ToString() const override;
};
