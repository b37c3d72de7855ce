#pragma once
#include "s_tmessage.h"

// SESSION_UPDATE (57): sent instead of a new SERVER_ASK_CONNECT by a connection that is
// already in a session.
class S_TSessionUpdateFromToken : public S_TMessage
{
public:
    static constexpr quint16 kType = 57;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 2;

    S_TSessionUpdateFromToken();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    QString client_token;
};
