#include "tcrc24.h"

#include <array>

namespace {
constexpr quint32 kCRC24Init = 0xB704CE;
constexpr quint32 kCRC24Poly = 0x864CFB;

using Table = std::array<quint32, 256>;

// Built once, on first use, by whichever thread gets there first.
const Table& CRC24Table()
{
    static const Table table = [] {
        Table t{};
        for (int i = 0; i < 256; ++i) t[i] = CRC24Entry(quint8(i));
        return t;
    }();
    return table;
}
}

void InitCRC24Table()
{
    (void)CRC24Table();
}

quint32 CRC24Entry(quint8 byte)
{
    quint32 crc = quint32(byte) << 16;
    for (int bit = 0; bit < 8; ++bit) {
        const bool top = (crc & 0x800000) != 0;
        crc <<= 1;
        if (top) crc ^= kCRC24Poly;
    }
    return crc;
}

quint32 CRC24(const char* bytes, int length)
{
    // Resource names are far shorter than 64 KiB: the length is a 16-bit count.
    const int count = (bytes && length > 0) ? int(quint16(length)) : 0;
    const Table& table = CRC24Table();
    quint32 crc = kCRC24Init;
    for (int i = 0; i < count; ++i)
        crc = (crc << 8) ^ table[((crc >> 16) & 0xFF) ^ quint8(bytes[i])];
    return crc & 0xFFFFFF;
}

quint32 CRC24(const QByteArray& bytes)
{
    return CRC24(bytes.constData(), bytes.size());
}
