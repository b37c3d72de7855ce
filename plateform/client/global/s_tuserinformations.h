#pragma once
#include "s_tmessage.h"

// USER_SELF_INFOS (68): the state of one user.
class S_TUserInformations : public S_TMessage
{
public:
    static constexpr quint16 kType = 68;
    static constexpr quint32 kBodySize = 18;

    S_TUserInformations();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint8 slot = 0;
    quint32 m_user_talkZone = 0;  // speaking zones 1 to 4, zone 1 in the lowest byte
    quint32 m_user_listenZone = 0;  // listening zones 1 to 4, same layout
    quint8 m_user_videoShowZone = 0;
    quint8 m_user_videoReceiveZone = 0;
    quint8 m_user_actionZone = 0;
    qint32 m_user_webcamId = 0;
    bool m_user_handUp = false;
    bool m_user_animator = false;
};
