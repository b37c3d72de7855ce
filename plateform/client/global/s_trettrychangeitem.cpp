/*
 * Hands code 123 to the protected base constructor; the rest is inherited.
 */
#include "s_trettrychangeitem.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(123, S_TRetTryChangeItem);

S_TRetTryChangeItem::S_TRetTryChangeItem() : S_TRetUpdateItem(kType) {}
