#pragma once
#include "s_tmessage.h"

// ALLOW_USER_ENTER (70): the local user's answer to another user's request to enter, sent on
// every channel. Never AES-encrypted.
class S_TSessionAllowUser : public S_TMessage
{
public:
    static constexpr quint16 kType = 70;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 19;

    S_TSessionAllowUser();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 session_id = 0;  // the session of channel 0; its sender sets all ones without a manager
    quint64 user_id = 0;  // the requesting user
    quint8 answer = 0;  // 1 lets the user in, 0 refuses
    QByteArray m_data;  // empty from the client, or the typed room password
};
