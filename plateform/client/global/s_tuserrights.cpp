/*
 * Registers the maker for code 69 and formats one user's rights for the log.
 */
#include "s_tuserrights.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(69, S_TUserRights);

S_TUserRights::S_TUserRights() : S_TFieldMessage(kType)
{
}

QString S_TUserRights::ToString() const
{
    // The rights are bool members, so they pick the bool overload of MessageField and print as
    // true or false; the slot prints as a number.
    return QStringLiteral("USER_RIGHTS ")
           + MessageField("slot", int(slot))
           + MessageField("m_user_isMaster", m_user_isMaster)
           + MessageField("m_allowMic", m_allowMic)
           + MessageField("m_allowSpeaker", m_allowSpeaker)
           + MessageField("m_allowCam", m_allowCam)
           + MessageField("m_allowChat", m_allowChat)
           + MessageField("m_allowHand", m_allowHand)
           + MessageField("m_allowAvatar", m_allowAvatar)
           + MessageField("m_lastFlag", m_lastFlag);
}
