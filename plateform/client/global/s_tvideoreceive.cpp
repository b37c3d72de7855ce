/*
 * Registers the maker for code 182 and logs the flag as 1 or 0.
 */
#include "s_tvideoreceive.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(182, S_TVideoReceive);

S_TVideoReceive::S_TVideoReceive() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TVideoReceive::ToString() const
{
    return QStringLiteral("VIDEO_RECEIVE m_receive(") + QString::number(m_receive ? 1 : 0) + QStringLiteral(") ");
}
