/*
 * Registers type 57 and builds its log line, in which the client token appears only after passing
 * through MaskToken.
 */
#include "s_tsessionupdatefromtoken.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(57, S_TSessionUpdateFromToken);

S_TSessionUpdateFromToken::S_TSessionUpdateFromToken() : S_TFieldMessage(kType)
{
}

QString S_TSessionUpdateFromToken::ToString() const
{
    return QStringLiteral("SESSION_UPDATE ")
           + MessageField("client_token", MaskToken(client_token));
}
