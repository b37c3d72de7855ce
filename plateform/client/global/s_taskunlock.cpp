/*
 * Registers type 108 and sets its size when built; the field list does the reading and writing.
 */
#include "s_taskunlock.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(108, S_TAskUnlock);

S_TAskUnlock::S_TAskUnlock() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 4 = 24.
    m_size = GetSize();
}

QString S_TAskUnlock::ToString() const
{
    return QStringLiteral("S_TAskUnlock ") + MessageField("m_itemID", uint(m_itemID));
}
