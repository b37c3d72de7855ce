#pragma once
#include "s_tbuffmessage.h"

// TEXTURE_BUFFER (154): the texture of an image resource, its image file bytes in a long
// array, then the resource id and the full-resolution flag.
class S_TTextureBuffer : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 154;

    S_TTextureBuffer();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;     // resource id
    bool m_fullRes = false;  // full-resolution texture; senders always send false
};
