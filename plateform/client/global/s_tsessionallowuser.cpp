/*
 * Registers type 70 and builds its log line; m_data can hold a typed password, so only its byte
 * count goes into the text.
 */
#include "s_tsessionallowuser.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(70, S_TSessionAllowUser);

S_TSessionAllowUser::S_TSessionAllowUser() : S_TFieldMessage(kType)
{
}

QString S_TSessionAllowUser::ToString() const
{
    return QStringLiteral("ALLOW_USER_ENTER ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("user_id", MessageHexId(user_id))
           + MessageField("answer", int(answer))
           + MessageField("m_data", int(m_data.size()));
}
