#include "s_tudpack.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(201, S_TUdpAck);

S_TUdpAck::S_TUdpAck() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TUdpAck::ToString() const
{
    return QStringLiteral("UDP_ACK ")
           + MessageField("m_value", int(m_value));
}

int S_TUdpAck::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U8(m_value);
    return r.Result();
}

int S_TUdpAck::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U8(m_value);
    return w.Result();
}

void S_TUdpAck::CopyTo(S_TMessage* other) const
{
    S_TUdpAck* copy = dynamic_cast<S_TUdpAck*>(other);
    if (!copy) return;
    copy->m_value = m_value;
}
