#pragma once
#include "s_tmessage.h"

// DUMMY (77).
class S_TDummy : public S_TMessage
{
public:
    static constexpr quint16 kType = 77;
    static constexpr quint32 kBodySize = 4;

    S_TDummy();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 dummy = 0;
};
