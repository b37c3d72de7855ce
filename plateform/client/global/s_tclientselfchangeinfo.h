#pragma once
#include "s_tfieldmessage.h"

// CLIENT_SELF_CHANGE_INFO (79): the local user's own state; the header's sender id is the
// local user's id.
class S_TClientSelfChangeInfo : public S_TFieldMessage<S_TClientSelfChangeInfo>
{
public:
    static constexpr quint16 kType = 79;

    S_TClientSelfChangeInfo();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("talkZone", talkZone);
        v.U32("listenZone", listenZone);
        v.U8("m_user_videoShowZone", m_user_videoShowZone);
        v.U8("m_user_videoReceiveZone", m_user_videoReceiveZone);
        v.U8("actionZone", actionZone);
        v.I32("webcamID", webcamID);
        v.Bool("hand_up", m_handUp);
        v.Bool("animator", m_animator);
    }

    quint32 talkZone = 0;  // speaking zones 1 to 4, zone 1 in the lowest byte
    quint32 listenZone = 0;  // listening zones 1 to 4, same layout
    quint8 m_user_videoShowZone = 0;
    quint8 m_user_videoReceiveZone = 0;
    quint8 actionZone = 0;
    qint32 webcamID = 0;
    bool m_handUp = false;
    bool m_animator = false;
};
