/*
 * Registers type 88; the constructor stores the body's size up front and the log text shows the id
 * through MessageHexId.
 */
#include "s_tlogicalframeack.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(88, S_TLogicalFrameAck);

S_TLogicalFrameAck::S_TLogicalFrameAck() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TLogicalFrameAck::ToString() const
{
    return QStringLiteral("LOGICAL_FRAME_ACK ")
           + MessageField("logical_frame_id", MessageHexId(logical_frame_id));
}
