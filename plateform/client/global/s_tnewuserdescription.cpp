/*
 * Registers the message that describes an entering user and builds its log line. The line shows
 * all nine body fields in the order Fields puts them on the wire, with both ids in the form
 * MessageHexId gives.
 */
#include "s_tnewuserdescription.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(67, S_TNewUserDescription);

S_TNewUserDescription::S_TNewUserDescription() : S_TFieldMessage(kType)
{
}

QString S_TNewUserDescription::ToString() const
{
    return QStringLiteral("NEW_USER_DESCRIPTION ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("m_user_ids", MessageHexId(m_user_ids))
           + MessageField("name", name)
           + MessageField("contact", contact)
           + MessageField("slot", int(slot))
           + MessageField("m_rights", int(m_rights))
           + MessageField("m_user_bot", m_user_bot)
           + MessageField("m_user_is_device", m_user_is_device)
           + MessageField("m_user_guest", m_user_guest);
}
