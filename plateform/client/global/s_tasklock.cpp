/*
 * Registers type 107 and sets its size when built; the field list does the reading and writing.
 */
#include "s_tasklock.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(107, S_TAskLock);

S_TAskLock::S_TAskLock() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 4 = 24.
    m_size = GetSize();
}

QString S_TAskLock::ToString() const
{
    return QStringLiteral("S_TAskLock ") + MessageField("m_itemID", uint(m_itemID));
}
