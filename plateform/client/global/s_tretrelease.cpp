/*
 * Registers the release notice and logs the inherited array before the item id, the order they
 * have in the body.
 */
#include "s_tretrelease.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(106, S_TRetRelease);

S_TRetRelease::S_TRetRelease() : S_TFieldMessage(kType, false) {}

QString S_TRetRelease::ToString() const
{
    return QStringLiteral("RET_RELEASE") + BuffText() + MessageField("m_itemID", uint(m_itemID));
}
