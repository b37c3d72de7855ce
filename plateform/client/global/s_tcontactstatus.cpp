/*
 * Registers type 13 and sets its size when built; the log text gives the contact id in hexadecimal
 * and the status in decimal.
 */
#include "s_tcontactstatus.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(13, S_TContactStatus);

S_TContactStatus::S_TContactStatus() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 8 + 1 = 29.
    m_size = GetSize();
}

QString S_TContactStatus::ToString() const
{
    return QStringLiteral("CONTACT_STATUS uid 0x") + QString::number(m_contactId, 16) + QStringLiteral(", status ")
           + QString::number(m_status);
}
