#pragma once
#include "s_taskacquire.h"

// ASK_ACQUIRE forced (102): the acquisition of a single item, taken from its owner.
class S_TForceAcquire : public S_TAskAcquire
{
public:
    static constexpr quint16 kType = 102;

    S_TForceAcquire();
};
