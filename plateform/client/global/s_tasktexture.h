#pragma once
#include "s_tfieldmessage.h"

// Asks for the texture of an image resource (type 155).
class S_TAskTexture : public S_TFieldMessage<S_TAskTexture>
{
public:
    static constexpr quint16 kType = 155;

    S_TAskTexture();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_resID", m_resID);
        v.Bool("m_fullRes", m_fullRes);
    }

    quint32 m_resID = 0;           // resource id
    bool m_fullRes = false;        // full resolution asked
};
