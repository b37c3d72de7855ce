/*
 * Registers the maker for code 68 and formats one user's state for the log.
 */
#include "s_tuserinformations.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(68, S_TUserInformations);

S_TUserInformations::S_TUserInformations() : S_TFieldMessage(kType)
{
}

QString S_TUserInformations::ToString() const
{
    // The two zone masks go through MessageHexId so that each zone's byte can be read off: zones 1
    // to 4 holding 1, 2, 3 and 4 print as 0x4030201, zone 1 last.
    return QStringLiteral("USER_SELF_INFOS ")
           + MessageField("slot", int(slot))
           + MessageField("m_user_talkZone", MessageHexId(m_user_talkZone))
           + MessageField("m_user_listenZone", MessageHexId(m_user_listenZone))
           + MessageField("m_user_videoShowZone", int(m_user_videoShowZone))
           + MessageField("m_user_videoReceiveZone", int(m_user_videoReceiveZone))
           + MessageField("m_user_actionZone", int(m_user_actionZone))
           + MessageField("m_user_webcamId", int(m_user_webcamId))
           + MessageField("m_user_handUp", m_user_handUp)
           + MessageField("m_user_animator", m_user_animator);
}
