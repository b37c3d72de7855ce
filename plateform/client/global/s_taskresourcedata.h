#pragma once
#include "s_tmessage.h"

// Asks for the data of a resource (type 161).
class S_TAskResourceData : public S_TMessage
{
public:
    static constexpr quint16 kType = 161;
    static constexpr quint32 kBodySize = 4;

    S_TAskResourceData();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;           // resource id
};
