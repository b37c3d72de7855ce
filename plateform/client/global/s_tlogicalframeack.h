#pragma once
#include "s_tmessage.h"

// LOGICAL_FRAME_ACK (88).
class S_TLogicalFrameAck : public S_TMessage
{
public:
    static constexpr quint16 kType = 88;
    static constexpr quint32 kBodySize = 4;

    S_TLogicalFrameAck();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 logical_frame_id = 0;
};
