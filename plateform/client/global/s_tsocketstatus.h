#pragma once
#include "s_tmessage.h"

// SOCKET_STATUS (71): a connection's socket state; status 2 means the connection is gone.
class S_TSocketStatus : public S_TMessage
{
public:
    static constexpr quint16 kType = 71;
    static constexpr quint32 kBodySize = 20;

    S_TSocketStatus();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;
    // The log text; ToString answers it too, so that every message's log line starts
    // with its name.
    virtual QString GetStatusText() const;

    qint32 socket_status = 0;
    quint32 socket_ipv4 = 0;  // IPv4 address, host order
    qint32 socket_port = 0;
    quint64 m_value = 0;
};
