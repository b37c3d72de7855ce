#pragma once
#include "s_tfieldmessage.h"

// Asks the owner of a resource to upload part of its data (type 164).
class S_TAskUploadResourceData : public S_TFieldMessage<S_TAskUploadResourceData>
{
public:
    static constexpr quint16 kType = 164;

    S_TAskUploadResourceData();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_resID", m_resID);
        v.U32("m_offset", m_offset);
        v.U32("m_nbPacket", m_nbPacket);
    }

    quint32 m_resID = 0;           // resource id
    quint32 m_offset = 0;          // start of the part
    quint32 m_nbPacket = 0;        // packets of the part
};
