#include "s_trtt.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(130, S_TRtt);

S_TRtt::S_TRtt() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TRtt::ToString() const
{
    return QStringLiteral("RTT") + QStringLiteral(" m_timeBetweenTwoMessage(") + QString::number(m_timeBetweenTwoMessage)
           + QStringLiteral(") m_packet_size(") + QString::number(m_packet_size) + QStringLiteral(") m_ack (")
           + (m_ack ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(") counter (")
           + QString::number(counter) + QStringLiteral(") ");
}

int S_TRtt::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_sendTime);
    r.U32(m_timeBetweenTwoMessage);
    r.U64(m_packet_size);
    r.U16(m_messageCount);
    r.U16(counter);
    r.Bool(m_ack);
    return r.Result();
}

int S_TRtt::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_sendTime);
    w.U32(m_timeBetweenTwoMessage);
    w.U64(m_packet_size);
    w.U16(m_messageCount);
    w.U16(counter);
    w.Bool(m_ack);
    return w.Result();
}

void S_TRtt::CopyTo(S_TMessage* other) const
{
    S_TRtt* rtt = dynamic_cast<S_TRtt*>(other);
    if (!rtt) return;
    rtt->m_sendTime = m_sendTime;
    rtt->m_timeBetweenTwoMessage = m_timeBetweenTwoMessage;
    rtt->m_packet_size = m_packet_size;
    rtt->m_messageCount = m_messageCount;
    rtt->counter = counter;
    rtt->m_ack = m_ack;
}
