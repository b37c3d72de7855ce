/*
 * Registers the maker for code 183 and formats the stream's description for the log.
 */
#include "s_tvideostream.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(183, S_TVideoStream);

S_TVideoStream::S_TVideoStream() : S_TFieldMessage(kType)
{
    // The fields take 4 + 4 + 4 + 1 + 1 = 14 bytes whatever their values.
    m_size = GetSize();
}

QString S_TVideoStream::ToString() const
{
    return QStringLiteral("VIDEO_STREAM resID(") + QString::number(m_resID) + QStringLiteral(") width(")
           + QString::number(m_width) + QStringLiteral(") height(") + QString::number(m_height)
           + QStringLiteral(") codec(") + QString::number(m_codec) + QStringLiteral(") start(")
           + (m_start ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(") ");
}
