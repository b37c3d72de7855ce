#pragma once
#include "s_tfieldmessage.h"

// SOCKET_STATUS (71): a connection's socket state; status 2 means the connection is gone.
class S_TSocketStatus : public S_TFieldMessage<S_TSocketStatus>
{
public:
    static constexpr quint16 kType = 71;

    S_TSocketStatus();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.I32("socket_status", socket_status);
        v.U32("socket_ipv4", socket_ipv4);
        v.I32("socket_port", socket_port);
        v.U64("value", m_value);
    }

    // The log text; ToString answers it too, so that every message's log line starts
    // with its name.
    virtual QString GetStatusText() const;

    qint32 socket_status = 0;
    quint32 socket_ipv4 = 0;  // IPv4 address, host order
    qint32 socket_port = 0;
    quint64 m_value = 0;
};
