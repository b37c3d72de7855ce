/*
 * Registers type 170 and logs a frame by session, counter and size.
 */
#include "s_tsoundbuffer.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(170, S_TSoundBuffer);

S_TSoundBuffer::S_TSoundBuffer() : S_TMediaBuffer(kType, "S_TSoundBuffer") {}

QString S_TSoundBuffer::ToString() const
{
    // GetSamplesSize gives the clear size, so logging a received frame may cause its first
    // decryption.
    return QStringLiteral("SOUND_BUFFER m_sessionId(") + QString::number(m_sessionId) + QStringLiteral(") m_counter(")
           + QString::number(m_counter) + QStringLiteral(") m_samplesSize(") + QString::number(GetSamplesSize())
           + QStringLiteral(") ");
}
