#include "s_tsessiondisconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"
#include "tresulttext.h"

TREGISTER_MESSAGE(64, S_TSessionDisconnect);

S_TSessionDisconnect::S_TSessionDisconnect() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TSessionDisconnect::ToString() const
{
    return QStringLiteral("SESSION_DISCONNECT ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("m_info", ProtocolInfoToString(int(m_info)));
}

int S_TSessionDisconnect::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    r.U32(m_info);
    return r.Result();
}

int S_TSessionDisconnect::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    w.U32(m_info);
    return w.Result();
}

void S_TSessionDisconnect::CopyTo(S_TMessage* other) const
{
    S_TSessionDisconnect* copy = dynamic_cast<S_TSessionDisconnect*>(other);
    if (!copy) return;
    copy->session_id = session_id;
    copy->m_info = m_info;
}
