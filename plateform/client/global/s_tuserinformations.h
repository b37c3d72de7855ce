/*
 * Holds one user's state as plain public members, which Fields walks in wire order for reading,
 * writing, sizing and copying.
 */
#pragma once
#include "s_tfieldmessage.h"

// USER_SELF_INFOS (68): the state of one user.
class S_TUserInformations : public S_TFieldMessage<S_TUserInformations>
{
public:
    static constexpr quint16 kType = 68;

    S_TUserInformations();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        // The order of these calls is the wire layout: 1 + 4 + 4 + 1 + 1 + 1 + 4 + 1 + 1 = 18
        // bytes.
        v.U8("slot", slot);
        v.U32("speaking_zones", m_user_talkZone);
        v.U32("listening_zones", m_user_listenZone);
        v.U8("m_user_videoShowZone", m_user_videoShowZone);
        v.U8("m_user_videoReceiveZone", m_user_videoReceiveZone);
        v.U8("m_user_actionZone", m_user_actionZone);
        v.I32("m_user_webcamId", m_user_webcamId);
        v.Bool("hand_up", m_user_handUp);
        v.Bool("animator", m_user_animator);
    }

    quint8 slot = 0;
    // Zone 3, for example, is (m_user_talkZone >> 16) & 0xFF.
    quint32 m_user_talkZone = 0;  // speaking zones 1 to 4, zone 1 in the lowest byte
    quint32 m_user_listenZone = 0;  // listening zones 1 to 4, same layout
    quint8 m_user_videoShowZone = 0;
    quint8 m_user_videoReceiveZone = 0;
    quint8 m_user_actionZone = 0;
    qint32 m_user_webcamId = 0;
    bool m_user_handUp = false;
    bool m_user_animator = false;
};
