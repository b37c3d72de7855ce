#pragma once
#include "s_tmessage.h"

// SESSION_DESTROY (66).
class S_TSessionDestroy : public S_TMessage
{
public:
    static constexpr quint16 kType = 66;
    static constexpr quint32 kBodySize = 8;

    S_TSessionDestroy();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 session_id = 0;
};
