#pragma once
#include "s_tbuffmessage.h"

// RESOURCE_DATA (163): one packet of resource data in a short array, then the resource id
// and the packet's number within the data.
class S_TResourceData : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 163;

    S_TResourceData();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;        // resource id
    quint32 m_packetIndex = 0;  // number of the packet within the data, from 0
};
