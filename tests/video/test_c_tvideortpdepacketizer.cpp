// The RTP payload parser of a stream codec: the library's parser for VP8, VP9 and H.264, none
// for any other number, and refused input leaves the caller's values as they were.
#include "c_tvideortpdepacketizer.h"
#include "s_tvideostream.h"

#include <modules/rtp_rtcp/source/rtp_video_header.h>
#include <rtc_base/copy_on_write_buffer.h>

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

TEST(VideoRtpDepacketizer, OnlyTheThreeStreamCodecsHaveAParser)
{
    const struct
    {
        qint32 codec;
        bool valid;
        webrtc::VideoCodecType type;
    } rows[] = {{S_TVideoStream::kCodecVP8, true, webrtc::kVideoCodecVP8},
                {S_TVideoStream::kCodecVP9, true, webrtc::kVideoCodecVP9},
                {S_TVideoStream::kCodecH264, true, webrtc::kVideoCodecH264},
                {S_TVideoStream::kCodecNone, false, webrtc::kVideoCodecGeneric},
                {1, false, webrtc::kVideoCodecGeneric},
                {5, false, webrtc::kVideoCodecGeneric},
                {255, false, webrtc::kVideoCodecGeneric},
                {-1, false, webrtc::kVideoCodecGeneric}};
    for (const auto& row : rows) {
        const C_TVideoRtpDepacketizer parser(row.codec);
        EXPECT_EQ(parser.GetCodec(), row.codec);
        EXPECT_EQ(parser.IsValid(), row.valid) << row.codec;
        EXPECT_EQ(C_TVideoRtpDepacketizer::ToCodecType(row.codec), row.type) << row.codec;
        // The generic parser would take these bytes: a codec without a parser takes nothing.
        const QByteArray bytes = QByteArray::fromHex("1001020304");
        webrtc::RTPVideoHeader header;
        rtc::CopyOnWriteBuffer payload;
        EXPECT_EQ(parser.Parse(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), header, payload),
                  row.valid)
            << row.codec;
    }
}

// A VP8 key frame's first packet: the parser reads the frame's size from the payload and
// gives the codec payload without the descriptor.
TEST(VideoRtpDepacketizer, AVp8KeyFrameGivesItsSizeAndItsPayload)
{
    const C_TVideoRtpDepacketizer parser(S_TVideoStream::kCodecVP8);
    // Descriptor (start of partition 0), frame tag of a key frame, start code, 640, 480.
    const QByteArray bytes = QByteArray::fromHex("10" "000000" "9d012a" "8002" "e001");
    webrtc::RTPVideoHeader header;
    rtc::CopyOnWriteBuffer payload;
    ASSERT_TRUE(parser.Parse(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), header, payload));
    EXPECT_EQ(header.frame_type, webrtc::VideoFrameType::kVideoFrameKey);
    EXPECT_EQ(header.width, 640);
    EXPECT_EQ(header.height, 480);
    EXPECT_TRUE(header.is_first_packet_in_frame);
    EXPECT_EQ(header.codec, webrtc::kVideoCodecVP8);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload.cdata()), int(payload.size())), bytes.mid(1));
}

TEST(VideoRtpDepacketizer, RefusedInputLeavesTheOutputsAsTheyWere)
{
    const C_TVideoRtpDepacketizer parser(S_TVideoStream::kCodecVP8);
    const QByteArray good = QByteArray::fromHex("1001020304");
    const QByteArray extension = QByteArray::fromHex("80");  // extension bit, its byte missing
    const struct
    {
        const char* what;
        const quint8* data;
        int length;
    } rows[] = {{"null", nullptr, 5},
                {"empty", reinterpret_cast<const quint8*>(good.constData()), 0},
                {"negative length", reinterpret_cast<const quint8*>(good.constData()), -4},
                {"truncated descriptor", reinterpret_cast<const quint8*>(extension.constData()), extension.size()}};
    for (const auto& row : rows) {
        webrtc::RTPVideoHeader header;
        header.width = 77;
        rtc::CopyOnWriteBuffer payload(3);
        EXPECT_FALSE(parser.Parse(row.data, row.length, header, payload)) << row.what;
        EXPECT_EQ(header.width, 77) << row.what;
        EXPECT_EQ(payload.size(), 3u) << row.what;
    }
}

}  // namespace
