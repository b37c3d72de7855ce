#pragma once
#include "s_taskupdateitem.h"

// ASK_UPDATE_ITEM try change (122): the body and log name of ASK_UPDATE_ITEM under its own code.
class S_TAskTryChangeItem : public S_TAskUpdateItem
{
public:
    static constexpr quint16 kType = 122;

    S_TAskTryChangeItem();
};
