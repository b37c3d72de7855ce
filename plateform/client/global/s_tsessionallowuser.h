#pragma once
#include "s_tfieldmessage.h"

// ALLOW_USER_ENTER (70): the local user's answer to another user's request to enter, sent on
// every channel. Never AES-encrypted.
class S_TSessionAllowUser : public S_TFieldMessage<S_TSessionAllowUser>
{
public:
    static constexpr quint16 kType = 70;

    S_TSessionAllowUser();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
        v.U64("user_id", user_id);
        v.U8("answer", answer);
        v.Buffer("data", m_data);
    }

    quint64 session_id = 0;  // the session of channel 0; its sender sets all ones without a manager
    quint64 user_id = 0;  // the requesting user
    quint8 answer = 0;  // 1 lets the user in, 0 refuses
    QByteArray m_data;  // empty from the client, or the typed room password
};
