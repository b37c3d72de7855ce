#pragma once
#include "s_tmessage.h"

// CLIENT_RIGHTS_CHANGE_INFO (80): a master's change of another user's rights; the header's
// sender id carries the target user's id.
class S_TClientRightsChangeInfo : public S_TMessage
{
public:
    static constexpr quint16 kType = 80;
    static constexpr quint32 kBodySize = 8;

    S_TClientRightsChangeInfo();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    bool m_master = false;
    bool m_allowMic = true;
    bool m_allowSpeaker = true;
    bool m_allowCam = true;
    bool m_allowChat = true;
    bool m_allowHand = true;
    bool m_allowAvatar = true;
    bool m_lastFlag = true;  // left at true by the room
};
