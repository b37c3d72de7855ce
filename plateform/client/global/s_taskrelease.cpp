/*
 * Registers type 105 on top of the shared item body, putting its own name before the item's log
 * text.
 */
#include "s_taskrelease.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(105, S_TAskRelease);

S_TAskRelease::S_TAskRelease() : S_TItemMessage(kType) {}

QString S_TAskRelease::ToString() const
{
    return QStringLiteral("ASK_RELEASE") + ItemText();
}
