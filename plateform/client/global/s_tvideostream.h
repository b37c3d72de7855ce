#pragma once
#include "s_tfieldmessage.h"

// Announces the start or the end of a video stream (type 183).
class S_TVideoStream : public S_TFieldMessage<S_TVideoStream>
{
public:
    static constexpr quint16 kType = 183;
    // The stream codecs (m_codec); 0 none known.
    enum Codec : quint8 { kCodecNone = 0, kCodecVP8 = 2, kCodecVP9 = 3, kCodecH264 = 4 };

    S_TVideoStream();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("resID", m_resID);
        v.U32("width", m_width);
        v.U32("height", m_height);
        v.U8("codec", m_codec);
        v.Bool("start", m_start);
    }

    quint32 m_resID = 0;   // resource id of the stream
    quint32 m_width = 0;   // pixels
    quint32 m_height = 0;  // pixels
    quint8 m_codec = 0;    // Codec
    bool m_start = false;  // true when the stream starts
};
