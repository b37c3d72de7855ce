/*
 * Registers type 81 and builds its log line from every field, with the three user ids in
 * hexadecimal and the password passed through MaskPassword.
 */
#include "s_tsessionupdatebymaster.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(81, S_TSessionUpdateByMaster);

// The password varies in length, so a size computed here would fit only a message with an empty
// one.
S_TSessionUpdateByMaster::S_TSessionUpdateByMaster() : S_TFieldMessage(kType)
{
}

QString S_TSessionUpdateByMaster::ToString() const
{
    return QStringLiteral("SESSION_UPDATE_BY_MASTER ")
           + MessageField("m_uidToViewFollow", MessageHexId(m_uidToViewFollow))
           + MessageField("m_uidToMediaFollow", MessageHexId(m_uidToMediaFollow))
           + MessageField("m_uidMediaFollowGiven", MessageHexId(m_uidMediaFollowGiven))
           + MessageField("m_session_max_client", int(m_session_max_client))
           + MessageField("m_roomOpen", m_roomOpen)
           + MessageField("m_roomConfidential", m_roomConfidential)
           + MessageField("m_roomPwdLock", m_roomPwdLock)
           + MessageField("m_password", MaskPassword(m_password))
           + MessageField("m_secrecy", int(m_secrecy));
}
