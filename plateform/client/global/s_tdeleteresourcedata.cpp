/*
 * Registers type 162 and sets its size when built; the resource id and the cause are both logged
 * as decimal numbers.
 */
#include "s_tdeleteresourcedata.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(162, S_TDeleteResourceData);

S_TDeleteResourceData::S_TDeleteResourceData() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 4 + 1 = 25.
    m_size = GetSize();
}

QString S_TDeleteResourceData::ToString() const
{
    return QStringLiteral("DELETE_RESOURCE_DATA m_resID(") + QString::number(m_resID)
           + QStringLiteral(" m_cause(") + QString::number(m_cause) + QStringLiteral(") ");
}
