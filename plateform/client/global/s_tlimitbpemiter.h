#pragma once
#include "s_tfieldmessage.h"

// The server's cap on this client's sending of one medium (type 132); the header's sender
// id selects the medium: 1 audio, any other value video.
class S_TLimitBPEmiter : public S_TFieldMessage<S_TLimitBPEmiter>
{
public:
    static constexpr quint16 kType = 132;

    S_TLimitBPEmiter();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.Double("m_targetBP", m_targetBP);
    }

    // Bytes per second; -1 excludes this client from receiving the medium, 0 includes it again.
    double m_targetBP = -1.0;
};
