/*
 * Registers type 164 and sets its size when built; the three numbers of the request travel and log
 * in the same order.
 */
#include "s_taskuploadresourcedata.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(164, S_TAskUploadResourceData);

S_TAskUploadResourceData::S_TAskUploadResourceData() : S_TFieldMessage(kType)
{
    // Fixed size, three u32 fields: 20 + 12 = 32.
    m_size = GetSize();
}

QString S_TAskUploadResourceData::ToString() const
{
    return QStringLiteral("ASK_UPLOAD_RESOURCE_DATA_PART m_resID(") + QString::number(m_resID)
           + QStringLiteral(" m_offset(") + QString::number(m_offset)
           + QStringLiteral(" m_nbPacket(") + QString::number(m_nbPacket) + QStringLiteral(") ");
}
