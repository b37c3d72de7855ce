/*
 * Carries a single 32-bit frame id, zero until set, so the body's size does not depend on its
 * value.
 */
#pragma once
#include "s_tfieldmessage.h"

// LOGICAL_FRAME_ACK (88).
class S_TLogicalFrameAck : public S_TFieldMessage<S_TLogicalFrameAck>
{
public:
    static constexpr quint16 kType = 88;

    S_TLogicalFrameAck();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("logical_frame_id", logical_frame_id);
    }

    quint32 logical_frame_id = 0;
};
