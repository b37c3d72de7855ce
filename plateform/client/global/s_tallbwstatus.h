#pragma once
#include "s_tmessage.h"

#include <QVector>

// The bandwidth status of every client of a room (type 134). Each client entry is a flag
// and five entries of four values; the value lists hold five elements per flag, the
// entries of client k at 5k to 5k + 4.
// Hand-written body: one count over five parallel lists interleaved per client, sent as
// count 0 when the lists are out of step.
class S_TAllBWStatus : public S_TMessage
{
public:
    static constexpr quint16 kType = 134;
    static constexpr int kEntries = 5;
    static constexpr int kClientSize = 1 + kEntries * 10;  // flag, then five u8, u8, u32, u32

    S_TAllBWStatus();

    // 22 + 51 per client, or 22 when the lists do not hold five values per flag: such a
    // message is written with count 0.
    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    // True when every value list holds five elements per flag.
    bool ListsMatch() const;

    QVector<bool> m_flags;
    QVector<quint8> m_firstBytes;
    QVector<quint8> m_secondBytes;
    QVector<quint32> m_firstValues;
    QVector<quint32> m_secondValues;
};
