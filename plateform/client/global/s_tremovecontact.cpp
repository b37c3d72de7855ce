/*
 * Registers the contact removal and logs its id in base 16, to match the 0x prefix.
 */
#include "s_tremovecontact.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(12, S_TRemoveContact);

S_TRemoveContact::S_TRemoveContact() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TRemoveContact::ToString() const
{
    return QStringLiteral("REMOVE_CONTACT 0x") + QString::number(m_contactId, 16);
}
