#pragma once
#include "s_tmessage.h"

// Asks the owner of a resource to upload part of its data (type 164).
class S_TAskUploadResourceData : public S_TMessage
{
public:
    static constexpr quint16 kType = 164;
    static constexpr quint32 kBodySize = 12;

    S_TAskUploadResourceData();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;           // resource id
    quint32 m_offset = 0;          // start of the part
    quint32 m_nbPacket = 0;        // packets of the part
};
