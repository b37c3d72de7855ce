#pragma once
#include "s_tfieldmessage.h"

// SERVER_ASK_CONNECT (42): the authentication request a connection sends when it logs into
// the session. It travels under the scrambler only, so its log text shows the tokens masked
// and the room password by its length.
class S_TServerAskConnect : public S_TFieldMessage<S_TServerAskConnect>
{
public:
    static constexpr quint16 kType = 42;

    S_TServerAskConnect();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.String("m_tokenBO", m_tokenBO);
        v.String("m_authorization", m_authorization);
        v.Bool("room_open", m_roomOpen);
        v.Bool("password_lock", m_roomPwdLock);
        v.Buffer("room_password", m_roomPassword);
    }

    QString m_tokenBO;  // the back-end token of the channels' authentication
    QString m_authorization;  // the session token of an earlier SERVER_CONNECT; empty before
    bool m_roomOpen = false;  // true when the option LOCK_ROOM is off
    bool m_roomPwdLock = false;  // the option LOCK_ROOM_PWD
    QByteArray m_roomPassword;  // UTF-8 bytes of the configured room password, empty when none
};
