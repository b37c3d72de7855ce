/*
 * Registers type 77 and sets its size when built; the body operations come from the field list.
 */
#include "s_tdummy.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(77, S_TDummy);

S_TDummy::S_TDummy() : S_TFieldMessage(kType)
{
    // Fixed size: 20 + 4 = 24.
    m_size = GetSize();
}

QString S_TDummy::ToString() const
{
    return QStringLiteral("DUMMY ")
           + MessageField("dummy", uint(dummy));
}
