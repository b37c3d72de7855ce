/*
 * Registers type 80, sets its size when built and logs the eight flags in the order the field list
 * sends them.
 */
#include "s_tclientrightschangeinfo.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(80, S_TClientRightsChangeInfo);

S_TClientRightsChangeInfo::S_TClientRightsChangeInfo() : S_TFieldMessage(kType)
{
    // The member defaults are already in place here, and every flag takes one byte whatever its
    // value, so the size stays 20 + 8 = 28.
    m_size = GetSize();
}

QString S_TClientRightsChangeInfo::ToString() const
{
    return QStringLiteral("CLIENT_RIGHTS_CHANGE_INFO ")
           + MessageField("m_master", m_master)
           + MessageField("m_allowMic", m_allowMic)
           + MessageField("m_allowSpeaker", m_allowSpeaker)
           + MessageField("m_allowCam", m_allowCam)
           + MessageField("m_allowChat", m_allowChat)
           + MessageField("m_allowHand", m_allowHand)
           + MessageField("m_allowAvatar", m_allowAvatar)
           + MessageField("m_lastFlag", m_lastFlag);
}
