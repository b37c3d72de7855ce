#pragma once
#include "s_tfieldmessage.h"

// Round-trip probe (type 130): the prober's request and the peer's echo of it.
class S_TRtt : public S_TFieldMessage<S_TRtt>
{
public:
    static constexpr quint16 kType = 130;

    S_TRtt();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("send_time", m_sendTime);
        v.U32("m_timeBetweenTwoMessage", m_timeBetweenTwoMessage);
        v.U64("m_packet_size", m_packet_size);
        v.U16("message_count", m_messageCount);
        v.U16("counter", counter);
        v.Bool("m_ack", m_ack);
    }

    quint32 m_sendTime = 0;                // prober's probe clock when the request left
    quint32 m_timeBetweenTwoMessage = 0;   // answer: ms since the answerer's previous request
    quint64 m_packet_size = 0;             // bytes the prober sent since its previous request
    quint16 m_messageCount = 0;            // messages the prober sent since its previous request
    quint16 counter = 0;                   // request number
    bool m_ack = false;                    // false in a request, true in an answer
};
