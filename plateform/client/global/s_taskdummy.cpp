/*
 * Registers type 76 and sets its size when built; the body operations come from the field list.
 */
#include "s_taskdummy.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(76, S_TAskDummy);

S_TAskDummy::S_TAskDummy() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 4 = 24.
    m_size = GetSize();
}

QString S_TAskDummy::ToString() const
{
    return QStringLiteral("ASK_DUMMY ")
           + MessageField("m_dummy", uint(m_dummy));
}
