/*
 * Registers message type 11; its text form shows the contact id in hexadecimal, then the address.
 */
#include "s_taddcontact.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(11, S_TAddContact);

S_TAddContact::S_TAddContact() : S_TFieldMessage(kType) {}

QString S_TAddContact::ToString() const
{
    return QStringLiteral("ADD_CONTACT 0x") + QString::number(m_contactId, 16) + QStringLiteral(" ") + m_address;
}
