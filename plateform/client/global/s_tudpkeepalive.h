#pragma once
#include "s_tmessage.h"

// UDP_KEEP_ALIVE (200): a media channel's keep-alive datagram; its sender fills the session
// id (all ones without a room-server manager) and the sender id. Never AES-encrypted.
class S_TUdpKeepAlive : public S_TMessage
{
public:
    static constexpr quint16 kType = 200;
    static constexpr quint32 kBodySize = 9;

    S_TUdpKeepAlive();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_sessionId = 0;
    quint8 m_value = 0;
};
