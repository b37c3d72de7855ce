#pragma once
#include "s_tmessage.h"

// Whether this client wants video from the others (type 182).
class S_TVideoReceive : public S_TMessage
{
public:
    static constexpr quint16 kType = 182;
    static constexpr quint32 kBodySize = 1;

    S_TVideoReceive();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    bool m_receive = false;
};
