#pragma once
#include "s_tmessage.h"

// Asks for the texture of an image resource (type 155).
class S_TAskTexture : public S_TMessage
{
public:
    static constexpr quint16 kType = 155;
    static constexpr quint32 kBodySize = 5;

    S_TAskTexture();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;           // resource id
    bool m_fullRes = false;        // full resolution asked
};
