#pragma once
#include "s_tmessage.h"

// Announces the start or the end of a video stream (type 183).
class S_TVideoStream : public S_TMessage
{
public:
    static constexpr quint16 kType = 183;
    static constexpr quint32 kBodySize = 14;

    S_TVideoStream();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;   // resource id of the stream
    quint32 m_width = 0;   // pixels
    quint32 m_height = 0;  // pixels
    quint8 m_codec = 0;    // 2 VP8, 3 VP9, 4 H264
    bool m_start = false;  // true when the stream starts
};
