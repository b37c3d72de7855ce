/*
 * Registers PONG under code 2; its unencrypted frame takes 22 bytes.
 */
#include "s_tpong.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(2, S_TPong);

S_TPong::S_TPong() : S_TMessage(kType)
{
}

QString S_TPong::ToString() const
{
    return QStringLiteral("PONG");
}
