/*
 * Registers type 155 and sets its size when built; the log text shows the full-resolution flag as
 * 1 or 0.
 */
#include "s_tasktexture.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(155, S_TAskTexture);

S_TAskTexture::S_TAskTexture() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 4 + 1 = 25.
    m_size = GetSize();
}

QString S_TAskTexture::ToString() const
{
    return QStringLiteral("ASK_TEXTURE m_resID(") + QString::number(m_resID)
           + QStringLiteral(") m_fullRes(") + QString::number(m_fullRes ? 1 : 0)
           + QStringLiteral(") ");
}
