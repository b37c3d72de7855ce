#pragma once
#include "s_tfieldmessage.h"

// CLIENT_RIGHTS_CHANGE_INFO (80): a master's change of another user's rights; the header's
// sender id carries the target user's id.
class S_TClientRightsChangeInfo : public S_TFieldMessage<S_TClientRightsChangeInfo>
{
public:
    static constexpr quint16 kType = 80;

    S_TClientRightsChangeInfo();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.Bool("m_master", m_master);
        v.Bool("m_allowMic", m_allowMic);
        v.Bool("speaker", m_allowSpeaker);
        v.Bool("m_allowCam", m_allowCam);
        v.Bool("chat", m_allowChat);
        v.Bool("hand", m_allowHand);
        v.Bool("avatar", m_allowAvatar);
        v.Bool("last_flag", m_lastFlag);
    }

    bool m_master = false;
    bool m_allowMic = true;
    bool m_allowSpeaker = true;
    bool m_allowCam = true;
    bool m_allowChat = true;
    bool m_allowHand = true;
    bool m_allowAvatar = true;
    bool m_lastFlag = true;  // left at true by the room
};
