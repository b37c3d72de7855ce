#include "s_taskunlock.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(108, S_TAskUnlock);

S_TAskUnlock::S_TAskUnlock() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TAskUnlock::ToString() const
{
    return QStringLiteral("S_TAskUnlock ") + MessageField("m_itemID", uint(m_itemID));
}

int S_TAskUnlock::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_itemID);
    return r.Result();
}

int S_TAskUnlock::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_itemID);
    return w.Result();
}

void S_TAskUnlock::CopyTo(S_TMessage* other) const
{
    if (S_TAskUnlock* target = dynamic_cast<S_TAskUnlock*>(other)) target->m_itemID = m_itemID;
}
