#pragma once
#include "s_tmessage.h"

// SERVER_ASK_SERVER_CONNECT (41): the client builds none. Never AES-encrypted, so the
// token only ever reaches a log line masked.
class S_TServerAskServerConnect : public S_TMessage
{
public:
    static constexpr quint16 kType = 41;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 6;

    S_TServerAskServerConnect();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    QString m_tokenBO;
    QString m_ip;
    quint16 m_port = 0;
};
