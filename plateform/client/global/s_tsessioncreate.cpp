#include "s_tsessioncreate.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(62, S_TSessionCreate);

S_TSessionCreate::S_TSessionCreate() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TSessionCreate::ToString() const
{
    return QStringLiteral("SESSION_CREATE ")
           + MessageField("session_id", MessageHexId(session_id));
}

int S_TSessionCreate::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    return r.Result();
}

int S_TSessionCreate::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    return w.Result();
}

void S_TSessionCreate::CopyTo(S_TMessage* other) const
{
    S_TSessionCreate* copy = dynamic_cast<S_TSessionCreate*>(other);
    if (!copy) return;
    copy->session_id = session_id;
}
