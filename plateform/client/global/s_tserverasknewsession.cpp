#include "s_tserverasknewsession.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(39, S_TServerAskNewSession);

S_TServerAskNewSession::S_TServerAskNewSession() : S_TMessage(kType)
{
}

quint32 S_TServerAskNewSession::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_data.size());
}

QString S_TServerAskNewSession::ToString() const
{
    return QStringLiteral("SERVER_ASK_NEW_SESSION ")
           + MessageField("m_room_ID", MessageHexId(m_room_ID))
           + MessageField("m_session_ID", MessageHexId(m_session_ID))
           + MessageField("m_data", int(m_data.size()));
}

int S_TServerAskNewSession::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_room_ID);
    r.U64(m_session_ID);
    r.Buffer(m_data);
    return r.Result();
}

int S_TServerAskNewSession::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(m_room_ID);
    w.U64(m_session_ID);
    w.Buffer(m_data);
    return w.Result();
}

void S_TServerAskNewSession::CopyTo(S_TMessage* other) const
{
    S_TServerAskNewSession* copy = dynamic_cast<S_TServerAskNewSession*>(other);
    if (!copy) return;
    copy->m_room_ID = m_room_ID;
    copy->m_session_ID = m_session_ID;
    copy->m_data = m_data;
}
