#pragma once
#include "s_tmessage.h"

// SESSION_ASK_DISCONNECT (63).
class S_TSessionAskDisconnect : public S_TMessage
{
public:
    static constexpr quint16 kType = 63;
    static constexpr quint32 kBodySize = 12;

    S_TSessionAskDisconnect();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 session_id = 0;
    quint32 m_info = 0;  // a room-server info code
};
