#pragma once
#include "s_titemmessage.h"

// ASK_RELEASE (105): gives up the ownership of an item, carrying its record.
class S_TAskRelease : public S_TItemMessage
{
public:
    static constexpr quint16 kType = 105;

    S_TAskRelease();

    QString ToString() const override;
};
