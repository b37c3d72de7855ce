#pragma once
#include "s_tbuffmessage.h"

// TEXTURE_BUFFER (154): the texture of an image resource, its image file bytes in a long
// array, then the resource id and the full-resolution flag.
class S_TTextureBuffer : public S_TFieldMessage<S_TTextureBuffer, S_TBuffMessage>
{
public:
    static constexpr quint16 kType = 154;

    S_TTextureBuffer();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        S_TBuffMessage::Fields(v);
        v.U32("m_resID", m_resID);
        v.Bool("m_fullRes", m_fullRes);
    }

    quint32 m_resID = 0;     // resource id
    bool m_fullRes = false;  // full-resolution texture; senders always send false
};
