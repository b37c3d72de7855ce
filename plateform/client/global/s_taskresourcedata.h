#pragma once
#include "s_tfieldmessage.h"

// Asks for the data of a resource (type 161).
class S_TAskResourceData : public S_TFieldMessage<S_TAskResourceData>
{
public:
    static constexpr quint16 kType = 161;

    S_TAskResourceData();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_resID", m_resID);
    }

    quint32 m_resID = 0;           // resource id
};
