#include "s_tsessionallowuser.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(70, S_TSessionAllowUser);

S_TSessionAllowUser::S_TSessionAllowUser() : S_TMessage(kType)
{
}

quint32 S_TSessionAllowUser::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_data.size());
}

QString S_TSessionAllowUser::ToString() const
{
    return QStringLiteral("ALLOW_USER_ENTER ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("user_id", MessageHexId(user_id))
           + MessageField("answer", int(answer))
           + MessageField("m_data", int(m_data.size()));
}

int S_TSessionAllowUser::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    r.U64(user_id);
    r.U8(answer);
    r.Buffer(m_data);
    return r.Result();
}

int S_TSessionAllowUser::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    w.U64(user_id);
    w.U8(answer);
    w.Buffer(m_data);
    return w.Result();
}

void S_TSessionAllowUser::CopyTo(S_TMessage* other) const
{
    S_TSessionAllowUser* copy = dynamic_cast<S_TSessionAllowUser*>(other);
    if (!copy) return;
    copy->session_id = session_id;
    copy->user_id = user_id;
    copy->answer = answer;
    copy->m_data = m_data;
}
