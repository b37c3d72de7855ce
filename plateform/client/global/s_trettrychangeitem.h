#pragma once
#include "s_tretupdateitem.h"

// RET_UPDATE_ITEM try change (123): the body and log name of RET_UPDATE_ITEM under its own code.
class S_TRetTryChangeItem : public S_TRetUpdateItem
{
public:
    static constexpr quint16 kType = 123;

    S_TRetTryChangeItem();
};
