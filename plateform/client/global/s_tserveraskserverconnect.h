#pragma once
#include "s_tfieldmessage.h"

// SERVER_ASK_SERVER_CONNECT (41): the client builds none. Never AES-encrypted, so the
// token only ever reaches a log line masked.
class S_TServerAskServerConnect : public S_TFieldMessage<S_TServerAskServerConnect>
{
public:
    static constexpr quint16 kType = 41;

    S_TServerAskServerConnect();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.String("m_tokenBO", m_tokenBO);
        v.String("m_ip", m_ip);
        v.U16("m_port", m_port);
    }

    QString m_tokenBO;
    QString m_ip;
    quint16 m_port = 0;
};
