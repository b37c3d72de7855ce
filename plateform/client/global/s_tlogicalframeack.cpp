#include "s_tlogicalframeack.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(88, S_TLogicalFrameAck);

S_TLogicalFrameAck::S_TLogicalFrameAck() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TLogicalFrameAck::ToString() const
{
    return QStringLiteral("LOGICAL_FRAME_ACK ")
           + MessageField("logical_frame_id", MessageHexId(logical_frame_id));
}

int S_TLogicalFrameAck::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(logical_frame_id);
    return r.Result();
}

int S_TLogicalFrameAck::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U32(logical_frame_id);
    return w.Result();
}

void S_TLogicalFrameAck::CopyTo(S_TMessage* other) const
{
    S_TLogicalFrameAck* copy = dynamic_cast<S_TLogicalFrameAck*>(other);
    if (!copy) return;
    copy->logical_frame_id = logical_frame_id;
}
