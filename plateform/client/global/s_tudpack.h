#pragma once
#include "s_tmessage.h"

// UDP_ACK (201). Never AES-encrypted.
class S_TUdpAck : public S_TMessage
{
public:
    static constexpr quint16 kType = 201;
    static constexpr quint32 kBodySize = 1;

    S_TUdpAck();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint8 m_value = 0;
};
