#include "s_tserverremovesession.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(38, S_TServerRemoveSession);

S_TServerRemoveSession::S_TServerRemoveSession() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TServerRemoveSession::ToString() const
{
    return QStringLiteral("SERVER_REMOVE_SESSION ")
           + MessageField("m_session_ID", MessageHexId(m_session_ID));
}

int S_TServerRemoveSession::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_session_ID);
    return r.Result();
}

int S_TServerRemoveSession::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(m_session_ID);
    return w.Result();
}

void S_TServerRemoveSession::CopyTo(S_TMessage* other) const
{
    S_TServerRemoveSession* copy = dynamic_cast<S_TServerRemoveSession*>(other);
    if (!copy) return;
    copy->m_session_ID = m_session_ID;
}
