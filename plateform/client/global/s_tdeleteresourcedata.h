#pragma once
#include "s_tfieldmessage.h"

// Removes the data of a resource (type 162).
class S_TDeleteResourceData : public S_TFieldMessage<S_TDeleteResourceData>
{
public:
    static constexpr quint16 kType = 162;

    S_TDeleteResourceData();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_resID", m_resID);
        v.U8("m_cause", m_cause);
    }

    quint32 m_resID = 0;           // resource id
    quint8 m_cause = 0;            // 0 removed or unreadable, 1 found corrupt
};
