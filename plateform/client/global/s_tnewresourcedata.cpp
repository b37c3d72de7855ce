/*
 * Registers the resource announcement and builds its log line, where the digest appears as hex
 * text (32 digits for 16 bytes) because its raw bytes are not printable.
 */
#include "s_tnewresourcedata.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(160, S_TNewResourceData);

S_TNewResourceData::S_TNewResourceData() : S_TFieldMessage(kType) {}

QString S_TNewResourceData::ToString() const
{
    return QStringLiteral("NEW_RESOURCE_DATA m_resID(") + QString::number(m_resID) + QStringLiteral(" m_type(")
           + QString::number(m_type) + QStringLiteral(") m_dataSize(") + QString::number(m_dataSize)
           + QStringLiteral(") m_md5(") + QString::fromLatin1(m_md5.toHex()) + QStringLiteral(") ");
}
