#pragma once
#include "s_tmessage.h"

// The server's cap on this client's sending of one medium (type 132); the header's sender
// id selects the medium: 1 audio, any other value video.
class S_TLimitBPEmiter : public S_TMessage
{
public:
    static constexpr quint16 kType = 132;
    static constexpr quint32 kBodySize = 8;

    S_TLimitBPEmiter();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    // Bytes per second; -1 excludes this client from receiving the medium, 0 includes it again.
    double m_targetBP = -1.0;
};
