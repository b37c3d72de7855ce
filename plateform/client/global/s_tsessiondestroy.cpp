#include "s_tsessiondestroy.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(66, S_TSessionDestroy);

S_TSessionDestroy::S_TSessionDestroy() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TSessionDestroy::ToString() const
{
    return QStringLiteral("SESSION_DESTROY ")
           + MessageField("session_id", MessageHexId(session_id));
}

int S_TSessionDestroy::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    return r.Result();
}

int S_TSessionDestroy::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    return w.Result();
}

void S_TSessionDestroy::CopyTo(S_TMessage* other) const
{
    S_TSessionDestroy* copy = dynamic_cast<S_TSessionDestroy*>(other);
    if (!copy) return;
    copy->session_id = session_id;
}
