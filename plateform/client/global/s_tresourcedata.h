#pragma once
#include "s_tbuffmessage.h"

// RESOURCE_DATA (163): one packet of resource data in a short array, then the resource id
// and the packet's number within the data.
class S_TResourceData : public S_TFieldMessage<S_TResourceData, S_TBuffMessage>
{
public:
    static constexpr quint16 kType = 163;

    S_TResourceData();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        S_TBuffMessage::Fields(v);
        v.U32("m_resID", m_resID);
        v.U32("packet_index", m_packetIndex);
    }

    quint32 m_resID = 0;        // resource id
    quint32 m_packetIndex = 0;  // number of the packet within the data, from 0
};
