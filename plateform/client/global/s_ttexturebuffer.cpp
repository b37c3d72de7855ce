/*
 * Registers type 154 and logs the resource id and the flag as 1 or 0, without the image bytes.
 */
#include "s_ttexturebuffer.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(154, S_TTextureBuffer);

S_TTextureBuffer::S_TTextureBuffer() : S_TFieldMessage(kType, true) {}

QString S_TTextureBuffer::ToString() const
{
    return QStringLiteral("TEXTURE_BUFFER m_resID(") + QString::number(m_resID) + QStringLiteral(") m_fullRes(")
           + QString::number(m_fullRes ? 1 : 0) + QStringLiteral(") ");
}
