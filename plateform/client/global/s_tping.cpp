/*
 * Registers PING under code 1; its unencrypted frame takes 22 bytes.
 */
#include "s_tping.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(1, S_TPing);

S_TPing::S_TPing() : S_TMessage(kType)
{
}

QString S_TPing::ToString() const
{
    return QStringLiteral("PING");
}
