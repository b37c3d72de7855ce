#pragma once
#include "s_tfieldmessage.h"

// Whether this client wants video from the others (type 182).
class S_TVideoReceive : public S_TFieldMessage<S_TVideoReceive>
{
public:
    static constexpr quint16 kType = 182;

    S_TVideoReceive();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.Bool("m_receive", m_receive);
    }

    bool m_receive = false;
};
