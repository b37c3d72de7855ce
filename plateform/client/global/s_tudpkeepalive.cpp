#include "s_tudpkeepalive.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(200, S_TUdpKeepAlive);

S_TUdpKeepAlive::S_TUdpKeepAlive() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TUdpKeepAlive::ToString() const
{
    return QStringLiteral("UDP_KEEP_ALIVE ")
           + MessageField("m_sessionId", MessageHexId(m_sessionId))
           + MessageField("m_value", int(m_value));
}

int S_TUdpKeepAlive::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_sessionId);
    r.U8(m_value);
    return r.Result();
}

int S_TUdpKeepAlive::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(m_sessionId);
    w.U8(m_value);
    return w.Result();
}

void S_TUdpKeepAlive::CopyTo(S_TMessage* other) const
{
    S_TUdpKeepAlive* copy = dynamic_cast<S_TUdpKeepAlive*>(other);
    if (!copy) return;
    copy->m_sessionId = m_sessionId;
    copy->m_value = m_value;
}
