#pragma once
#include <QByteArray>
#include <QtGlobal>

// One packet of a transfer: its index and its payload. Packet i carries the data bytes from
// i * kPayloadSize, cut at the data size; every sender and receiver keeps to this rule.
struct s_TResourcePacket
{
    static constexpr quint32 kPayloadSize = 1400;

    // ceil(dataSize / kPayloadSize).
    static int CountFor(quint32 dataSize) { return int((quint64(dataSize) + kPayloadSize - 1) / kPayloadSize); }
    // Byte offset of packet `index`: 64-bit, as index * 1400 passes 2 GiB within a u32 size.
    static qint64 OffsetOf(quint32 index) { return qint64(index) * kPayloadSize; }
    // The payload length of packet `index` of dataSize bytes (0 outside the data).
    static quint32 LengthOf(quint32 index, quint32 dataSize)
    {
        const qint64 offset = OffsetOf(index);
        if (offset >= qint64(dataSize)) return 0;
        return quint32(qMin<qint64>(kPayloadSize, qint64(dataSize) - offset));
    }

    quint32 m_index = 0;
    QByteArray m_data;
};
