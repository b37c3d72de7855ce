#pragma once
#include "s_tmessage.h"

// SERVER_CONNECT (43): the server's answer to SERVER_ASK_CONNECT. The header's sender id
// carries the user id the server gives this client.
class S_TServerConnect : public S_TMessage
{
public:
    static constexpr quint16 kType = 43;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 3;

    S_TServerConnect();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    QString m_authorization;  // with error 0, the session token to keep
    quint8 m_error_id = 0;
};
