#pragma once
#include "s_tmessage.h"

#include <array>

// This client's bandwidth status (type 133): a flag and five entries of four values. On the
// wire each entry's four values follow each other; here each value has its own array.
// Hand-written body: the five entries interleave the four arrays on the wire.
class S_TSendBWStatus : public S_TMessage
{
public:
    static constexpr quint16 kType = 133;
    static constexpr int kEntries = 5;
    static constexpr int kEntrySize = 10;  // u8, u8, u32, u32
    static constexpr quint32 kBodySize = 1 + kEntries * kEntrySize;

    S_TSendBWStatus();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    bool m_fullTcp = false;
    std::array<quint8, kEntries> m_firstBytes{};
    std::array<quint8, kEntries> m_secondBytes{};
    std::array<quint32, kEntries> m_firstValues{};
    std::array<quint32, kEntries> m_secondValues{};
};
