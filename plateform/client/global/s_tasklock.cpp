#include "s_tasklock.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(107, S_TAskLock);

S_TAskLock::S_TAskLock() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TAskLock::ToString() const
{
    return QStringLiteral("S_TAskLock ") + MessageField("m_itemID", uint(m_itemID));
}

int S_TAskLock::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_itemID);
    return r.Result();
}

int S_TAskLock::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_itemID);
    return w.Result();
}

void S_TAskLock::CopyTo(S_TMessage* other) const
{
    if (S_TAskLock* target = dynamic_cast<S_TAskLock*>(other)) target->m_itemID = m_itemID;
}
