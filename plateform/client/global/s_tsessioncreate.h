#pragma once
#include "s_tmessage.h"

// SESSION_CREATE (62).
class S_TSessionCreate : public S_TMessage
{
public:
    static constexpr quint16 kType = 62;
    static constexpr quint32 kBodySize = 8;

    S_TSessionCreate();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 session_id = 0;
};
