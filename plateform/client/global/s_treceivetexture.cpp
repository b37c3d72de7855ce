/*
 * Registers the texture receipt, whose single u32 id makes the size set at construction 20 + 4 =
 * 24.
 */
#include "s_treceivetexture.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(156, S_TReceiveTexture);

S_TReceiveTexture::S_TReceiveTexture() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TReceiveTexture::ToString() const
{
    return QStringLiteral("RECEIVE_TEXTURE m_resID(") + QString::number(m_resID) + QStringLiteral(") ");
}
