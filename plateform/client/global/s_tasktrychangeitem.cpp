/*
 * Registers type 122 by passing its own code to the S_TAskUpdateItem constructor and inheriting
 * the rest.
 */
#include "s_tasktrychangeitem.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(122, S_TAskTryChangeItem);

S_TAskTryChangeItem::S_TAskTryChangeItem() : S_TAskUpdateItem(kType) {}
