/*
 * Registers the maker for code 165 and logs both fields in decimal.
 */
#include "s_tupdatetransfertresourcestatus.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(165, S_TUpdateTransfertResourceStatus);

S_TUpdateTransfertResourceStatus::S_TUpdateTransfertResourceStatus() : S_TFieldMessage(kType)
{
    // Both fields have fixed widths, so values set later do not change the size.
    m_size = GetSize();
}

QString S_TUpdateTransfertResourceStatus::ToString() const
{
    return QStringLiteral("UPDATE_TRANSFERT_RESOURCE_STATUS m_resID(") + QString::number(m_resID)
           + QStringLiteral(")  m_status(") + QString::number(m_status) + QStringLiteral(") ");
}
