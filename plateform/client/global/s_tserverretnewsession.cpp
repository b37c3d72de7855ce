#include "s_tserverretnewsession.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(40, S_TServerRetNewSession);

S_TServerRetNewSession::S_TServerRetNewSession() : S_TMessage(kType)
{
}

quint32 S_TServerRetNewSession::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_data.size());
}

QString S_TServerRetNewSession::ToString() const
{
    return QStringLiteral("SERVER_RET_NEW_SESSION ")
           + MessageField("m_room_ID", MessageHexId(m_room_ID))
           + MessageField("m_session_ID", MessageHexId(m_session_ID))
           + MessageField("result", int(result))
           + MessageField("m_data", int(m_data.size()));
}

int S_TServerRetNewSession::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_room_ID);
    r.U64(m_session_ID);
    r.U8(result);
    r.Buffer(m_data);
    return r.Result();
}

int S_TServerRetNewSession::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(m_room_ID);
    w.U64(m_session_ID);
    w.U8(result);
    w.Buffer(m_data);
    return w.Result();
}

void S_TServerRetNewSession::CopyTo(S_TMessage* other) const
{
    S_TServerRetNewSession* copy = dynamic_cast<S_TServerRetNewSession*>(other);
    if (!copy) return;
    copy->m_room_ID = m_room_ID;
    copy->m_session_ID = m_session_ID;
    copy->result = result;
    copy->m_data = m_data;
}
