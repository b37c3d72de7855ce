#pragma once
#include "s_tfieldmessage.h"

// SERVER_CONNECT (43): the server's answer to SERVER_ASK_CONNECT. The header's sender id
// carries the user id the server gives this client.
class S_TServerConnect : public S_TFieldMessage<S_TServerConnect>
{
public:
    static constexpr quint16 kType = 43;

    S_TServerConnect();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.String("m_authorization", m_authorization);
        v.U8("m_error_id", m_error_id);
    }

    QString m_authorization;  // with error 0, the session token to keep
    quint8 m_error_id = 0;
};
