#pragma once
#include "s_tfieldmessage.h"

// The server has received a texture (type 156).
class S_TReceiveTexture : public S_TFieldMessage<S_TReceiveTexture>
{
public:
    static constexpr quint16 kType = 156;

    S_TReceiveTexture();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_resID", m_resID);
    }

    quint32 m_resID = 0;           // resource id
};
