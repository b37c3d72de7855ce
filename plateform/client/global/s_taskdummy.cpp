#include "s_taskdummy.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(76, S_TAskDummy);

S_TAskDummy::S_TAskDummy() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TAskDummy::ToString() const
{
    return QStringLiteral("ASK_DUMMY ")
           + MessageField("m_dummy", uint(m_dummy));
}

int S_TAskDummy::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_dummy);
    return r.Result();
}

int S_TAskDummy::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U32(m_dummy);
    return w.Result();
}

void S_TAskDummy::CopyTo(S_TMessage* other) const
{
    S_TAskDummy* copy = dynamic_cast<S_TAskDummy*>(other);
    if (!copy) return;
    copy->m_dummy = m_dummy;
}
