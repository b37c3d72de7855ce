/*
 * Registers type 79, sets its size when built and logs the eight fields in the order they are
 * sent.
 */
#include "s_tclientselfchangeinfo.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(79, S_TClientSelfChangeInfo);

S_TClientSelfChangeInfo::S_TClientSelfChangeInfo() : S_TFieldMessage(kType)
{
    // No field varies in length, so the size holds for any values: 20 + 4 + 4 + 1 + 1 + 1 + 4 + 1
    // + 1 = 37.
    m_size = GetSize();
}

QString S_TClientSelfChangeInfo::ToString() const
{
    return QStringLiteral("CLIENT_SELF_CHANGE_INFO ")
           + MessageField("talkZone", MessageHexId(talkZone))
           + MessageField("listenZone", MessageHexId(listenZone))
           + MessageField("m_user_videoShowZone", int(m_user_videoShowZone))
           + MessageField("m_user_videoReceiveZone", int(m_user_videoReceiveZone))
           + MessageField("actionZone", int(actionZone))
           + MessageField("webcamID", int(webcamID))
           + MessageField("m_handUp", m_handUp)
           + MessageField("m_animator", m_animator);
}
