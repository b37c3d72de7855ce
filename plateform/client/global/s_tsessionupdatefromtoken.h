#pragma once
#include "s_tfieldmessage.h"

// SESSION_UPDATE (57): sent instead of a new SERVER_ASK_CONNECT by a connection that is
// already in a session.
class S_TSessionUpdateFromToken : public S_TFieldMessage<S_TSessionUpdateFromToken>
{
public:
    static constexpr quint16 kType = 57;

    S_TSessionUpdateFromToken();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.String("client_token", client_token);
    }

    QString client_token;
};
