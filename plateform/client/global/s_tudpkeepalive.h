#pragma once
#include "s_tfieldmessage.h"

// UDP_KEEP_ALIVE (200): a media channel's keep-alive datagram; its sender fills the session
// id (all ones without a room-server manager) and the sender id. Never AES-encrypted.
class S_TUdpKeepAlive : public S_TFieldMessage<S_TUdpKeepAlive>
{
public:
    static constexpr quint16 kType = 200;

    S_TUdpKeepAlive();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", m_sessionId);
        v.U8("value", m_value);
    }

    quint64 m_sessionId = 0;
    quint8 m_value = 0;
};
