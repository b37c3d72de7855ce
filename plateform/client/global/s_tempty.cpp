/*
 * Registers type 0, which adds only its code and a fixed log word to S_TMessage.
 */
#include "s_tempty.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(0, S_TEmpty);

S_TEmpty::S_TEmpty() : S_TMessage(kType)
{
}

QString S_TEmpty::ToString() const
{
    return QStringLiteral("EMPTY");
}
