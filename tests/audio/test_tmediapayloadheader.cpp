/*
 * Checks the fixed little-endian media headers, 16 bytes for audio and 20 for video, against exact
 * byte strings. Two builders give sample records; the tests write them, compare the bytes and read
 * them back through one reader that picks the layout by message type and also stamps the arrival
 * time. That stamp comes from the test clock, so the clock has to be created and advanced before a
 * read whose stamp is checked. Refused input must leave the record as it was.
 */
#include "c_ttestclock.h"
#include "s_tdispatchmessage.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"
#include "tmediapayloadheader.h"

#include <gtest/gtest.h>

namespace {
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The multi-byte values are made of differing bytes so that byte order shows: 0x0102 must come out
// as 02 01.
S_TRtpHeader AudioRecord()
{
    S_TRtpHeader h;
    h.m_marker = true;
    h.m_payloadType = 1;
    h.m_comfortNoise = false;
    h.m_channels = 1;
    h.m_frameType = 1;
    h.m_sequenceNumber = 0x0102;
    h.m_ssrc = 5;
    h.m_timestamp = 0x11223344;
    return h;
}

S_TRtpHeader VideoRecord()
{
    S_TRtpHeader h;
    h.m_marker = true;
    h.m_payloadType = 100;
    h.m_frameType = 3;
    h.m_sequenceNumber = 0x0a0b;
    h.m_ssrc = 77;
    h.m_timestamp = 0x01020304;
    h.m_width = 320;
    h.m_height = 240;
    h.m_firstPacket = true;
    h.m_rotation = 90;
    return h;
}

// Byte 1 is the payload type (0x64 is 100) and byte 2 the frame type. From byte 4 on follow
// sequence number, SSRC (0x4d is 77), timestamp, width (40 01 is 320) and height. The last byte is
// a rotation code, 1 for 90 degrees, not the degrees themselves.
const char* const kVideoBytes = "01 64 03 00 0b 0a 4d 00 00 00 04 03 02 01 40 01 f0 00 01 01";
}  // namespace

TEST(MediaPayloadHeader, AudioHeaderIsWrittenAndReadByteForByte)
{
    C_TScopedTestClock clock;
    clock->Advance(1000);
    // The array starts out longer than 16 bytes, so the comparison also proves that the write
    // replaces old content instead of appending to it.
    QByteArray bytes("leftover bytes longer than a header");
    WriteAudioPayloadHeader(AudioRecord(), bytes);
    EXPECT_EQ(bytes, Hex("01 01 00 01 01 00 02 01 05 00 00 00 44 33 22 11"));

    S_TRtpHeader read;
    quint32 arrival = 0;
    ASSERT_TRUE(ReadMediaPayloadHeader(S_TSoundBuffer::kType, bytes, read, arrival));
    EXPECT_EQ(arrival, 48000u);  // the monotonic clock in 48-kHz units
    EXPECT_TRUE(read.m_marker);
    EXPECT_EQ(read.m_payloadType, 1);
    EXPECT_FALSE(read.m_comfortNoise);
    EXPECT_EQ(read.m_channels, 1);
    EXPECT_EQ(read.m_frameType, 1);
    EXPECT_EQ(read.m_sequenceNumber, 0x0102);
    EXPECT_EQ(read.m_ssrc, 5u);
    EXPECT_EQ(read.m_timestamp, 0x11223344u);

    // Any non-zero flag byte reads as set and is written back as 1.
    QByteArray seven = bytes;
    seven[0] = 7;
    // Byte 2 was 0 in the written header, so this also shows where the comfort-noise flag is read
    // from.
    seven[2] = 9;
    ASSERT_TRUE(ReadMediaPayloadHeader(S_TSoundBuffer::kType, seven, read, arrival));
    EXPECT_TRUE(read.m_marker);
    EXPECT_TRUE(read.m_comfortNoise);
    QByteArray again;
    WriteAudioPayloadHeader(read, again);
    EXPECT_EQ(again.at(0), 1);
    EXPECT_EQ(again.at(2), 1);

    // A sender without a slot writes SSRC -1.
    S_TRtpHeader noSlot = AudioRecord();
    noSlot.m_ssrc = quint32(-1);
    WriteAudioPayloadHeader(noSlot, again);
    EXPECT_EQ(again.mid(8, 4), Hex("ff ff ff ff"));
}

TEST(MediaPayloadHeader, ShortHeadersAndOtherTypesLeaveTheRecordUntouched)
{
    const QByteArray full = Hex("01 01 00 01 01 00 02 01 05 00 00 00 44 33 22 11");
    S_TRtpHeader sentinel;
    sentinel.m_ssrc = 0xabcdef;
    sentinel.m_sequenceNumber = 42;
    for (int size = 0; size < 16; ++size) {
        S_TRtpHeader read = sentinel;
        quint32 arrival = 0;
        EXPECT_FALSE(ReadMediaPayloadHeader(S_TSoundBuffer::kType, full.left(size), read, arrival)) << size;
        EXPECT_EQ(read.m_ssrc, 0xabcdefu) << size;
        EXPECT_EQ(read.m_sequenceNumber, 42) << size;
    }
    // Longer arrays are read from their first 16 bytes.
    S_TRtpHeader read = sentinel;
    quint32 arrival = 0;
    ASSERT_TRUE(ReadMediaPayloadHeader(S_TSoundBuffer::kType, full + Hex("99 88"), read, arrival));
    EXPECT_EQ(read.m_ssrc, 5u);
    EXPECT_EQ(read.m_timestamp, 0x11223344u);

    // Another message type: false, and neither the record nor the stamp is touched.
    read = sentinel;
    arrival = 1234;
    // The array is a complete audio header, so the refusal can come from the type alone.
    EXPECT_FALSE(ReadMediaPayloadHeader(S_TDispatchMessage::kType, full, read, arrival));
    EXPECT_EQ(read.m_ssrc, 0xabcdefu);
    EXPECT_EQ(arrival, 1234u);

    // A video header of 19 bytes is refused.
    read = sentinel;
    EXPECT_FALSE(ReadMediaPayloadHeader(S_TVideoBuffer::kType, Hex(kVideoBytes).left(19), read, arrival));
    EXPECT_FALSE(ReadVideoPayloadHeader(Hex(kVideoBytes).left(19), read));
    EXPECT_EQ(read.m_ssrc, 0xabcdefu);
}

TEST(MediaPayloadHeader, VideoHeaderIsWrittenAndReadByteForByte)
{
    C_TScopedTestClock clock;
    // 0x1000000000 is 2^36, a multiple of 2^32, so cutting to 32 bits leaves just the 77.
    clock->Advance(0x1000000000LL + 77);
    QByteArray bytes;
    WriteVideoPayloadHeader(VideoRecord(), bytes);
    EXPECT_EQ(bytes, Hex(kVideoBytes));

    S_TRtpHeader read;
    quint32 arrival = 0;
    ASSERT_TRUE(ReadMediaPayloadHeader(S_TVideoBuffer::kType, bytes, read, arrival));
    EXPECT_EQ(arrival, 77u);  // milliseconds, truncated to 32 bits
    EXPECT_TRUE(read.m_marker);
    EXPECT_EQ(read.m_payloadType, 100);
    EXPECT_EQ(read.m_frameType, 3);
    EXPECT_EQ(read.m_sequenceNumber, 0x0a0b);
    EXPECT_EQ(read.m_ssrc, 77u);
    EXPECT_EQ(read.m_timestamp, 0x01020304u);
    EXPECT_EQ(read.m_width, 320);
    EXPECT_EQ(read.m_height, 240);
    EXPECT_TRUE(read.m_firstPacket);
    EXPECT_EQ(read.m_rotation, 90);
    // This is the timestamp 0x01020304 in decimal: the reader fills the field although the header
    // has no separate bytes for it.
    EXPECT_EQ(read.m_captureTimeMs, 16909060);
    EXPECT_EQ(read.m_codec, 2);
    EXPECT_EQ(read.m_simulcastIndex, 0);
    EXPECT_EQ(MaxVideoPayloadSize(), 1348);
}

TEST(MediaPayloadHeader, VideoCodecAndRotationCodes)
{
    // Payload types 100, 101 and 102 read as codecs 2, 3 and 4, their neighbours 99 and 103 as 0.
    // Rotation bytes 0 to 3 are quarter turns; 9 and 255 read as 0 degrees, and the read still
    // succeeds.
    const struct
    {
        quint8 payloadType;
        quint8 rotationByte;
        qint32 codec;
        qint32 degrees;
    } cases[] = {
        {100, 0, 2, 0}, {101, 2, 3, 180}, {102, 3, 4, 270}, {101, 9, 3, 0},
        {99, 1, 0, 90}, {103, 255, 0, 0},
    };
    for (const auto& c : cases) {
        QByteArray bytes = Hex(kVideoBytes);
        bytes[1] = char(c.payloadType);
        bytes[19] = char(c.rotationByte);
        S_TRtpHeader read;
        quint32 arrival = 0;
        ASSERT_TRUE(ReadMediaPayloadHeader(S_TVideoBuffer::kType, bytes, read, arrival));
        EXPECT_EQ(read.m_codec, c.codec) << int(c.payloadType);
        EXPECT_EQ(read.m_rotation, c.degrees) << int(c.rotationByte);
    }
    // Rotations the header cannot carry are written as 0 degrees.
    for (const qint32 degrees : {0, 45, -90, 360}) {
        S_TRtpHeader record = VideoRecord();
        record.m_rotation = degrees;
        QByteArray bytes;
        WriteVideoPayloadHeader(record, bytes);
        // -90 is not wrapped round to 270, which would be code 3.
        EXPECT_EQ(bytes.at(19), 0) << degrees;
    }
}
