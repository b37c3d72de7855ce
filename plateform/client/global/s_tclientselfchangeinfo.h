#pragma once
#include "s_tmessage.h"

// CLIENT_SELF_CHANGE_INFO (79): the local user's own state; the header's sender id is the
// local user's id.
class S_TClientSelfChangeInfo : public S_TMessage
{
public:
    static constexpr quint16 kType = 79;
    static constexpr quint32 kBodySize = 17;

    S_TClientSelfChangeInfo();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 talkZone = 0;  // speaking zones 1 to 4, zone 1 in the lowest byte
    quint32 listenZone = 0;  // listening zones 1 to 4, same layout
    quint8 m_user_videoShowZone = 0;
    quint8 m_user_videoReceiveZone = 0;
    quint8 actionZone = 0;
    qint32 webcamID = 0;
    bool m_handUp = false;
    bool m_animator = false;
};
