#pragma once
#include "s_tmessage.h"

// Removes the data of a resource (type 162).
class S_TDeleteResourceData : public S_TMessage
{
public:
    static constexpr quint16 kType = 162;
    static constexpr quint32 kBodySize = 5;

    S_TDeleteResourceData();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;           // resource id
    quint8 m_cause = 0;            // 0 removed or unreadable, 1 found corrupt
};
