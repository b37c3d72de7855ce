/*
 * Registers the forced acquire under type 102, with its base's body unchanged.
 */
#include "s_tforceacquire.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(102, S_TForceAcquire);

S_TForceAcquire::S_TForceAcquire() : S_TAskAcquire(kType) {}
