#include "s_tdummy.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(77, S_TDummy);

S_TDummy::S_TDummy() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TDummy::ToString() const
{
    return QStringLiteral("DUMMY ")
           + MessageField("dummy", uint(dummy));
}

int S_TDummy::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(dummy);
    return r.Result();
}

int S_TDummy::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U32(dummy);
    return w.Result();
}

void S_TDummy::CopyTo(S_TMessage* other) const
{
    S_TDummy* copy = dynamic_cast<S_TDummy*>(other);
    if (!copy) return;
    copy->dummy = dummy;
}
