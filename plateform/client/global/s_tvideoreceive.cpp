#include "s_tvideoreceive.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(182, S_TVideoReceive);

S_TVideoReceive::S_TVideoReceive() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TVideoReceive::ToString() const
{
    return QStringLiteral("VIDEO_RECEIVE m_receive(") + QString::number(m_receive ? 1 : 0) + QStringLiteral(") ");
}

int S_TVideoReceive::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.Bool(m_receive);
    return r.Result();
}

int S_TVideoReceive::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.Bool(m_receive);
    return w.Result();
}

void S_TVideoReceive::CopyTo(S_TMessage* other) const
{
    if (S_TVideoReceive* copy = dynamic_cast<S_TVideoReceive*>(other)) copy->m_receive = m_receive;
}
