#pragma once
#include "s_tmessage.h"

// The server has received a texture (type 156).
class S_TReceiveTexture : public S_TMessage
{
public:
    static constexpr quint16 kType = 156;
    static constexpr quint32 kBodySize = 4;

    S_TReceiveTexture();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;           // resource id
};
