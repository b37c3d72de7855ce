/*
 * Registers message type 3 and builds its log text from the same two fields the body carries.
 */
#include "s_tinfo.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(3, S_TInfo);

S_TInfo::S_TInfo() : S_TFieldMessage(kType)
{
}

QString S_TInfo::ToString() const
{
    return QStringLiteral("INFO ")
           + MessageField("m_intInfo", qint64(m_intInfo))
           + MessageField("m_stringInfo", m_stringInfo);
}
