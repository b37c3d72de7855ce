/*
 * Registers type 62 and logs its session id in hexadecimal.
 */
#include "s_tsessioncreate.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(62, S_TSessionCreate);

S_TSessionCreate::S_TSessionCreate() : S_TFieldMessage(kType)
{
    // The id has a fixed width, so this size stays valid.
    m_size = GetSize();
}

QString S_TSessionCreate::ToString() const
{
    return QStringLiteral("SESSION_CREATE ")
           + MessageField("session_id", MessageHexId(session_id));
}
