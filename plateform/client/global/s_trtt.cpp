#include "s_trtt.h"

#include "tmessagefactory.h"

#include <QtEndian>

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
    if (offset < 0 || buffer.size() - offset < static_cast<int>(kBodySize)) return offset;
    const uchar* p = reinterpret_cast<const uchar*>(buffer.constData()) + offset;
    m_sendTime = qFromLittleEndian<quint32>(p);
    m_timeBetweenTwoMessage = qFromLittleEndian<quint32>(p + 4);
    m_packet_size = qFromLittleEndian<quint64>(p + 8);
    m_messageCount = qFromLittleEndian<quint16>(p + 16);
    counter = qFromLittleEndian<quint16>(p + 18);
    m_ack = p[20] != 0;
    return offset + static_cast<int>(kBodySize);
}

int S_TRtt::ChildToByte(QByteArray& buffer) const
{
    if (buffer.size() < static_cast<int>(kHeaderSize + kBodySize)) return static_cast<int>(kHeaderSize);
    uchar body[kBodySize];
    qToLittleEndian<quint32>(m_sendTime, body);
    qToLittleEndian<quint32>(m_timeBetweenTwoMessage, body + 4);
    qToLittleEndian<quint64>(m_packet_size, body + 8);
    qToLittleEndian<quint16>(m_messageCount, body + 16);
    qToLittleEndian<quint16>(counter, body + 18);
    body[20] = m_ack ? 1 : 0;
    buffer.replace(static_cast<int>(kHeaderSize), static_cast<int>(kBodySize), reinterpret_cast<const char*>(body),
                   static_cast<int>(kBodySize));
    return static_cast<int>(kHeaderSize + kBodySize);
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
