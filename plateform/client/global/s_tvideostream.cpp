#include "s_tvideostream.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(183, S_TVideoStream);

S_TVideoStream::S_TVideoStream() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TVideoStream::ToString() const
{
    return QStringLiteral("VIDEO_STREAM resID(") + QString::number(m_resID) + QStringLiteral(") width(")
           + QString::number(m_width) + QStringLiteral(") height(") + QString::number(m_height)
           + QStringLiteral(") codec(") + QString::number(m_codec) + QStringLiteral(") start(")
           + (m_start ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(") ");
}

int S_TVideoStream::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    r.U32(m_width);
    r.U32(m_height);
    r.U8(m_codec);
    r.Bool(m_start);
    return r.Result();
}

int S_TVideoStream::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    w.U32(m_width);
    w.U32(m_height);
    w.U8(m_codec);
    w.Bool(m_start);
    return w.Result();
}

void S_TVideoStream::CopyTo(S_TMessage* other) const
{
    S_TVideoStream* copy = dynamic_cast<S_TVideoStream*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_width = m_width;
    copy->m_height = m_height;
    copy->m_codec = m_codec;
    copy->m_start = m_start;
}
