#include "s_tsessionaskdescription.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(59, S_TSessionAskDescription);

S_TSessionAskDescription::S_TSessionAskDescription() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TSessionAskDescription::ToString() const
{
    return QStringLiteral("SESSION_ASK_DESCRIPTION ")
           + MessageField("session_id", MessageHexId(session_id));
}

int S_TSessionAskDescription::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    return r.Result();
}

int S_TSessionAskDescription::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    return w.Result();
}

void S_TSessionAskDescription::CopyTo(S_TMessage* other) const
{
    S_TSessionAskDescription* copy = dynamic_cast<S_TSessionAskDescription*>(other);
    if (!copy) return;
    copy->session_id = session_id;
}
