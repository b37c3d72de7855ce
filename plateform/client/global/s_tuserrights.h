#pragma once
#include "s_tmessage.h"

// USER_RIGHTS (69): the rights of one user.
class S_TUserRights : public S_TMessage
{
public:
    static constexpr quint16 kType = 69;
    static constexpr quint32 kBodySize = 9;

    S_TUserRights();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint8 slot = 0;
    bool m_user_isMaster = false;
    bool m_allowMic = false;
    bool m_allowSpeaker = false;
    bool m_allowCam = false;
    bool m_allowChat = false;
    bool m_allowHand = false;
    bool m_allowAvatar = false;
    bool m_lastFlag = false;  // read by nobody
};
