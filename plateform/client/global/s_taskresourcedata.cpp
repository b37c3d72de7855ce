/*
 * Registers type 161 and sets its size when built; the body is read and written through the field
 * list.
 */
#include "s_taskresourcedata.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(161, S_TAskResourceData);

S_TAskResourceData::S_TAskResourceData() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 4 = 24.
    m_size = GetSize();
}

QString S_TAskResourceData::ToString() const
{
    return QStringLiteral("ASK_RESOURCE_DATA m_resID(") + QString::number(m_resID) + QStringLiteral(") ");
}
