#pragma once
#include "s_tmessage.h"

// SERVER_ASK_CONNECT (42): the authentication request a connection sends when it logs into
// the session. It travels under the scrambler only, so its log text shows the tokens masked
// and the room password by its length.
class S_TServerAskConnect : public S_TMessage
{
public:
    static constexpr quint16 kType = 42;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 8;

    S_TServerAskConnect();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    QString m_tokenBO;  // the back-end token of the channels' authentication
    QString m_authorization;  // the session token of an earlier SERVER_CONNECT; empty before
    bool m_roomOpen = false;  // true when the option LOCK_ROOM is off
    bool m_roomPwdLock = false;  // the option LOCK_ROOM_PWD
    QByteArray m_roomPassword;  // UTF-8 bytes of the configured room password, empty when none
};
