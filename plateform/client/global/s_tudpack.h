/*
 * Carries a single byte, declared once in Fields, the list that the reading, writing and sizing
 * visitors walk.
 */
#pragma once
#include "s_tfieldmessage.h"

// UDP_ACK (201). Never AES-encrypted.
class S_TUdpAck : public S_TFieldMessage<S_TUdpAck>
{
public:
    static constexpr quint16 kType = 201;

    S_TUdpAck();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U8("value", m_value);
    }

    quint8 m_value = 0;
};
