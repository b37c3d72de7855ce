/*
 * Checks CRC24 against fixed values, its own table entries and a separate bitwise calculation.
 * Null data, a negative length and empty input must all return the start value 0xB704CE.
 */
#include "tcrc24.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
// Bit-by-bit CRC-24 written from RFC 4880, section 6.1, independent of the table.
quint32 ReferenceCRC24(const QByteArray& data)
{
    quint32 crc = 0xB704CE;
    for (char c : data) {
        crc ^= quint32(quint8(c)) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            if (crc & 0x1000000) crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}
}

TEST(CRC24, PublishedValues)
{
    InitCRC24Table();
    EXPECT_EQ(CRC24(QByteArrayLiteral("123456789")), 0x21CF02u);
    EXPECT_EQ(CRC24("123456789", 9), 0x21CF02u);
    EXPECT_EQ(CRC24(QByteArray()), 0xB704CEu);
    EXPECT_EQ(CRC24(nullptr, 5), 0xB704CEu);
    EXPECT_EQ(CRC24("abc", -1), 0xB704CEu);
}

TEST(CRC24, LengthIsCountedInSixteenBits)
{
    // The length wraps at 65536: that many bytes count as 0 and give the start value, 65537 count
    // as 1. The bytes used are the first ones, so the appended 'r' never enters the result.
    QByteArray data(65536, 'q');
    EXPECT_EQ(CRC24(data), 0xB704CEu);
    data.append('r');
    EXPECT_EQ(CRC24(data), CRC24("q", 1));
    data.append('s');
    EXPECT_EQ(CRC24(data), CRC24("qq", 2));
}

TEST(CRC24, EntriesAreTheTableInUse)
{
    // One byte b gives (0x04CE00 ^ table[0xB7 ^ b]) & 0xFFFFFF.
    for (int i = 0; i < 256; ++i) {
        // The start value's top byte 0xB7 is XORed with the input, so i ^ 0xB7 selects entry i:
        // for i = 1, b is 0xB6.
        const char b = char(i ^ 0xB7);
        EXPECT_EQ(CRC24Entry(quint8(i)) & 0xFFFFFF, CRC24(&b, 1) ^ 0x04CE00u) << i;
    }
    // The bit pushed above bit 23 stays in the entry.
    EXPECT_EQ(CRC24Entry(1), 0x1864CFBu);
    EXPECT_EQ(CRC24Entry(0), 0u);
}

TEST(CRC24, MatchesBitwiseReferenceOnRandomInput)
{
    QRandomGenerator random(1234);
    for (int round = 0; round < 200; ++round) {
        QByteArray data(int(random.bounded(0, 600)), Qt::Uninitialized);
        for (char& c : data) c = char(random.bounded(256));
        const quint32 crc = CRC24(data);
        EXPECT_EQ(crc, ReferenceCRC24(data)) << round;
        EXPECT_LE(crc, 0xFFFFFFu);
    }
}
