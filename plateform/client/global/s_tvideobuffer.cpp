/*
 * Registers the maker for code 180 and formats a frame's log text.
 */
#include "s_tvideobuffer.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(180, S_TVideoBuffer);

S_TVideoBuffer::S_TVideoBuffer() : S_TMediaBuffer(kType, "S_TVideoBuffer") {}

QString S_TVideoBuffer::ToString() const
{
    // GetVideoSize counts clear bytes, so logging a received frame can trigger its decryption.
    return QStringLiteral("VIDEO_BUFFER m_sessionId(") + QString::number(m_sessionId) + QStringLiteral(") m_counter(")
           + QString::number(m_counter) + QStringLiteral(") m_videoSize(") + QString::number(GetVideoSize())
           + QStringLiteral(") ");
}
