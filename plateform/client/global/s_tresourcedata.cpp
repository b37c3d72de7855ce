/*
 * Registers the resource packet message; its log line puts the resource id before the inherited
 * text and omits m_packetIndex.
 */
#include "s_tresourcedata.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(163, S_TResourceData);

S_TResourceData::S_TResourceData() : S_TFieldMessage(kType, false) {}

QString S_TResourceData::ToString() const
{
    return QStringLiteral("RESOURCE_DATA m_resID(") + QString::number(m_resID) + QStringLiteral(") ")
           + S_TBuffMessage::ToString();
}
