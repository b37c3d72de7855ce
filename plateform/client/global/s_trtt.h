#pragma once
#include "s_tmessage.h"

// Round-trip probe (type 130): the prober's request and the peer's echo of it.
class S_TRtt : public S_TMessage
{
public:
    static constexpr quint16 kType = 130;
    static constexpr quint32 kBodySize = 21;

    S_TRtt();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_sendTime = 0;                // prober's probe clock when the request left
    quint32 m_timeBetweenTwoMessage = 0;   // answer: ms since the answerer's previous request
    quint64 m_packet_size = 0;             // bytes the prober sent since its previous request
    quint16 m_messageCount = 0;            // messages the prober sent since its previous request
    quint16 counter = 0;                   // request number
    bool m_ack = false;                    // false in a request, true in an answer
};
