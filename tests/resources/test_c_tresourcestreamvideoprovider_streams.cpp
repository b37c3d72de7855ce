// Received video streams: a decoder per stream made by VIDEO_STREAM or by the 51st packet
// without one, packets parsed and handed to it, decoded frames made the stream's picture and
// pushed to the renders of the user whose webcam shows it, and the end of a stream.
#include "c_trecordingvideorender.h"
#include "c_tvideostreamworld.h"
#include "tconfoptions.h"

#include <modules/rtp_rtcp/source/rtp_video_header.h>

#include <QColor>

#include <cstdlib>
#include <thread>

namespace {

using Probe = C_TWRTCVideoDecoderProbe;
using ProviderProbe = C_TResourceStreamVideoProviderProbe;

// The red of BT.601 limited range.
webrtc::VideoFrame Red(int width = 64, int height = 48)
{
    return Probe::Frame(width, height, 81, 90, 240);
}
webrtc::VideoFrame Blue(int width = 64, int height = 48)
{
    return Probe::Frame(width, height, 41, 240, 110);
}

bool Near(QRgb pixel, int red, int green, int blue)
{
    return std::abs(qRed(pixel) - red) <= 3 && std::abs(qGreen(pixel) - green) <= 3 && std::abs(qBlue(pixel) - blue) <= 3;
}

QString Describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

class VideoStreams : public C_TVideoStreamWorld
{
};

// ---- stream start ---------------------------------------------------------------------------

TEST_F(VideoStreams, AStartMakesOneWaitingDecoderOfTheCodecsKind)
{
    const struct
    {
        qint32 codec;
        qint32 kind;
    } rows[] = {{2, C_TWRTCVideoDecoder::kVP8}, {3, C_TWRTCVideoDecoder::kVP9}, {4, C_TWRTCVideoDecoder::kH264},
                {7, C_TWRTCVideoDecoder::kUnknown}, {0, C_TWRTCVideoDecoder::kUnknown}, {255, C_TWRTCVideoDecoder::kUnknown}};
    quint32 id = 7000;
    for (const auto& row : rows) {
        ++id;
        C_TWRTCVideoDecoder* decoder = Start(id, row.codec);
        ASSERT_NE(decoder, nullptr) << row.codec;
        EXPECT_EQ(decoder->GetKind(), row.kind) << row.codec;
        EXPECT_TRUE(decoder->isRunning()) << row.codec;
        EXPECT_FALSE(decoder->IsEnded()) << row.codec;
        EXPECT_EQ(Log(), QStringList({QStringLiteral("LOG1 C_TResourceStreamVideoProvider() > New video Stream %1").arg(id),
                                      QStringLiteral("LOG1 C_TWRTCVideoDecoder::Init %1 640x480")
                                          .arg(C_TWRTCVideoDecoder::CodecName(row.kind))}))
            << row.codec;
        // A second start changes nothing, even with another codec.
        EXPECT_EQ(Start(id, S_TVideoStream::kCodecVP9), decoder) << row.codec;
        EXPECT_EQ(decoder->GetKind(), row.kind) << row.codec;
        EXPECT_TRUE(Log().isEmpty()) << row.codec;
    }
    EXPECT_EQ(ProviderProbe::DecoderCount(*m_videos), int(std::size(rows)));
}

TEST_F(VideoStreams, TheFrameIntervalComesFromTheWebcamFrameRate)
{
    const struct
    {
        const char* option;  // null: absent
        qint32 interval;
    } rows[] = {{nullptr, 30}, {"25", 41}, {"0", 31}, {"30", 34}, {"-5", 31}, {"1", 1001}};
    quint32 id = 7100;
    for (const auto& row : rows) {
        m_main->RemoveConfOption(TConfOption::WEBCAM_FPS);
        if (row.option) m_main->SetConfString(MakeConfKey(TConfOption::WEBCAM_FPS), QString::fromLatin1(row.option));
        C_TWRTCVideoDecoder* decoder = Start(++id);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->GetFrameInterval(), row.interval) << (row.option ? row.option : "absent");
    }
}

// VIDEO_STREAM is peer input: sizes that do not fit a signed number reach Init as 0, an end
// of an unknown stream changes nothing.
TEST_F(VideoStreams, BadStreamMessagesStartOrEndNothingElse)
{
    TestSupport::TraceClear();
    Start(7201, S_TVideoStream::kCodecVP8, 0xFFFFFFFFu, 0x80000000u);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TWRTCVideoDecoder::Init(0,0,0)")), 1);
    S_TVideoStream end;
    end.m_resID = 7299;
    m_videos->OnVideoStreamMessage(end);
    EXPECT_EQ(ProviderProbe::DecoderCount(*m_videos), 1);
    EXPECT_TRUE(ProviderProbe::Retired(*m_videos).isEmpty());
    Log();
    end.m_resID = 0;
    m_videos->OnVideoStreamMessage(end);
    EXPECT_TRUE(Log().isEmpty());
}

// ---- packets ---------------------------------------------------------------------------------

TEST_F(VideoStreams, TheFiftyFirstPacketWithoutDecoderMakesOneAndLaterPacketsReachIt)
{
    const quint32 id = 7300;
    for (int i = 1; i <= C_TResourceStreamVideoProvider::kOrphanPacketLimit; ++i) Packet(Header(id, 3, quint16(i)));
    EXPECT_EQ(Decoder(id), nullptr);
    EXPECT_EQ(ProviderProbe::PacketCount(*m_videos, id), 50);
    EXPECT_TRUE(Log().isEmpty());
    Packet(Header(id, 3, 51));
    C_TWRTCVideoDecoder* decoder = Decoder(id);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetKind(), C_TWRTCVideoDecoder::kVP9) << "the packet's codec";
    EXPECT_EQ(decoder->GetInsertedCount(), 0) << "none of the 51 is decoded";
    EXPECT_EQ(ProviderProbe::PacketCount(*m_videos, id), 0);
    EXPECT_EQ(Log(), QStringList({QStringLiteral("ERROR VIDEO > C_TResourceStreamVideoProvider::RtpData() No decoder found for "
                                                 "rtp stream %1 recreate it")
                                      .arg(id),
                                  QStringLiteral("LOG1 C_TResourceStreamVideoProvider() > New video Stream %1").arg(id),
                                  QStringLiteral("LOG1 C_TWRTCVideoDecoder::Init VP9 640x480")}));
    // VP9's smallest payload: a descriptor byte (start of a frame).
    const QByteArray vp9 = QByteArray::fromHex("0801020304");
    for (int i = 0; i < 3; ++i) Packet(Header(id, 3, quint16(52 + i)), vp9);
    EXPECT_EQ(decoder->GetInsertedCount(), 3);
    EXPECT_EQ(Log(), QStringList({QStringLiteral("LOG1 VIDEO > C_TResourceStreamVideoProvider::RtpData() Receiving video data "
                                                 "for stream res %1")
                                      .arg(id)}))
        << "once";
    // Another stream's packets count for it alone.
    Packet(Header(id + 1));
    EXPECT_EQ(ProviderProbe::PacketCount(*m_videos, id + 1), 1);
    EXPECT_EQ(decoder->GetInsertedCount(), 3);
}

// A stream that is never decoded keeps a bounded queue: the latest packets, all of them counted.
TEST_F(VideoStreams, TheStandInDecoderKeepsTheLatestPacketsAndCountsAll)
{
    const quint32 id = 7350;
    C_TWRTCVideoDecoder* decoder = Start(id);
    ASSERT_NE(decoder, nullptr);
    const int sent = C_TWRTCVideoDecoder::kMaxQueuedPackets + 100;
    for (int i = 0; i < sent; ++i) Packet(Header(id, S_TVideoStream::kCodecVP8, quint16(i)));
    EXPECT_EQ(decoder->GetInsertedCount(), sent);
    const auto packets = Probe::Packets(*decoder);
    ASSERT_EQ(int(packets.size()), C_TWRTCVideoDecoder::kMaxQueuedPackets);
    EXPECT_EQ(packets.front().m_header.m_sequenceNumber, 100);
    EXPECT_EQ(packets.back().m_header.m_sequenceNumber, sent - 1);
}

// The media header's fields hold over the payload's; SSRC 0, and sizes of 0 or above the
// largest frame, pass as they are (the frame sizes are checked when frames come).
TEST_F(VideoStreams, AParsedPacketReachesTheDecoderWithTheMediaHeadersFields)
{
    const struct
    {
        quint32 ssrc;
        quint16 width;
        quint16 height;
        qint32 rotation;
        webrtc::VideoRotation expected;
    } rows[] = {{7400, 320, 240, 90, webrtc::kVideoRotation_90},  {7401, 0, 0, 0, webrtc::kVideoRotation_0},
                {7402, 4000, 3000, 270, webrtc::kVideoRotation_270}, {7403, 1920, 1080, 45, webrtc::kVideoRotation_0},
                {0, 640, 480, 180, webrtc::kVideoRotation_180}};
    for (const auto& row : rows) {
        C_TWRTCVideoDecoder* decoder = Start(row.ssrc);
        ASSERT_NE(decoder, nullptr);
        S_TRtpHeader header = Header(row.ssrc, S_TVideoStream::kCodecVP8, 17);
        header.m_width = row.width;
        header.m_height = row.height;
        header.m_rotation = row.rotation;
        header.m_firstPacket = false;  // the descriptor says first: the media header wins
        header.m_simulcastIndex = 2;
        header.m_frameType = 3;
        header.m_timestamp = 90000;
        Packet(header);
        const auto packets = Probe::Packets(*decoder);
        ASSERT_EQ(packets.size(), 1u) << row.ssrc;
        const C_TWRTCVideoDecoder::S_TPacket& packet = packets.front();
        EXPECT_EQ(packet.m_payload, QByteArray::fromHex("01020304")) << "the codec payload, descriptor parsed";
        EXPECT_EQ(packet.m_video.width, row.width) << row.ssrc;
        EXPECT_EQ(packet.m_video.height, row.height) << row.ssrc;
        EXPECT_EQ(packet.m_video.rotation, row.expected) << row.ssrc;
        EXPECT_FALSE(packet.m_video.is_first_packet_in_frame) << row.ssrc;
        EXPECT_EQ(packet.m_video.simulcastIdx, 2) << row.ssrc;
        EXPECT_EQ(packet.m_video.codec, webrtc::kVideoCodecVP8) << row.ssrc;
        EXPECT_EQ(packet.m_video.playout_delay, webrtc::VideoPlayoutDelay(0, 30)) << row.ssrc;
        EXPECT_EQ(packet.m_header.m_sequenceNumber, 17) << row.ssrc;
        EXPECT_EQ(packet.m_header.m_frameType, 3) << row.ssrc;
        EXPECT_EQ(packet.m_header.m_timestamp, 90000u) << row.ssrc;
    }
}

// A payload the codec's parser refuses, or a codec without parser (a payload type outside
// 100-102 reads as codec 0), is dropped with the ERROR line.
TEST_F(VideoStreams, APayloadThatDoesNotParseIsDroppedWithItsErrorLine)
{
    const struct
    {
        qint32 codec;
        const char* payload;  // hex
    } rows[] = {
        {2, ""},              // empty
        {2, "80"},            // extension bit without its byte
        {2, "10"},            // a descriptor with no payload after it
        {3, ""},              // VP9 empty
        {4, "1c"},            // H.264 FU-A without its header
        {0, "1001020304"},    // no codec
        {255, "1001020304"},  // unknown codec
    };
    const quint32 id = 7500;
    C_TWRTCVideoDecoder* decoder = Start(id);
    ASSERT_NE(decoder, nullptr);
    VideoLog();
    for (const auto& row : rows) {
        Packet(Header(id, row.codec), QByteArray::fromHex(row.payload));
        EXPECT_EQ(VideoLog(), QStringList({QStringLiteral("ERROR C_TResourceStreamVideoProvider::RtpData() RtpDepacketizer fail to "
                                                     "parse data for codec %1")
                                          .arg(row.codec)}))
            << row.codec << " " << row.payload;
    }
    EXPECT_EQ(decoder->GetInsertedCount(), 0);
    m_videos->RtpData(nullptr, 12, Header(id), 0);
    EXPECT_EQ(VideoLog().size(), 1) << "a missing payload";
    // The next good packet is the first one received.
    Packet(Header(id));
    EXPECT_EQ(decoder->GetInsertedCount(), 1);
    EXPECT_EQ(VideoLog(), QStringList({QStringLiteral("LOG1 VIDEO > C_TResourceStreamVideoProvider::RtpData() Receiving video data "
                                                 "for stream res %1")
                                      .arg(id)}));
}

// ---- decoded frames --------------------------------------------------------------------------

// Called from a thread of the test's own, as the capture device's is.
TEST_F(VideoStreams, OnlyFramesUpToTheLargestSizeForAVideoStreamAreTaken)
{
    const quint32 stream = NewStream();
    const quint32 imageStream =
        m_resources->CreateResource(I_TResource::TImageStream, I_TResource::TLocal, QString(), QString(), false, false, 0, 0);
    ASSERT_NE(imageStream, 0u);
    const QString png = Png(QStringLiteral("p.png"), 4, 4);
    const quint32 picture =
        m_resources->CreateResource(I_TResource::TBitmap, I_TResource::TLocal, png, QString(), false, false, 1, 0);
    ASSERT_NE(picture, 0u);
    const struct
    {
        quint32 id;
        int width;
        int height;
        bool taken;
    } rows[] = {{stream, 1920, 1080, true},     {stream, 1921, 1080, false},   {stream, 1920, 1081, false},
                {stream, 1, 1, true},           {stream, 2000, 2000, false},   {imageStream, 64, 48, false},
                {picture, 64, 48, false},       {0, 64, 48, false},            {stream + 1000, 64, 48, false}};
    for (const auto& row : rows) {
        C_TRecordingVideoRender first;
        C_TRecordingVideoRender second;
        const webrtc::VideoFrame frame = Red(row.width, row.height);
        bool taken = !row.taken;
        std::thread capture([&] { taken = m_videos->OnDecodedFrame(row.id, frame, &first, &second); });
        capture.join();
        EXPECT_EQ(taken, row.taken) << row.id << " " << row.width << "x" << row.height;
        const QStringList pushed = row.taken ? QStringList({"PushFrame"}) : QStringList();
        EXPECT_EQ(first.m_calls, pushed) << row.id << " " << row.width << "x" << row.height;
        EXPECT_EQ(second.m_calls, pushed) << row.id << " " << row.width << "x" << row.height;
        if (row.taken) EXPECT_EQ(second.m_lastFrame.size(), QSize(row.width, row.height));
    }
    EXPECT_TRUE(ProviderProbe::HasFrameBuffer(*m_videos, stream));
    EXPECT_FALSE(ProviderProbe::HasFrameBuffer(*m_videos, imageStream));
    EXPECT_EQ(Stream(imageStream)->TakeChanged(), false) << "the image stream got nothing";
}

TEST_F(VideoStreams, AFrameBecomesTheStreamsPictureAndTarget2KeepsItsCopy)
{
    const quint32 id = NewStream();
    C_TResourceStream* stream = Stream(id);
    ASSERT_NE(stream, nullptr);
    C_TRecordingVideoRender first;
    C_TRecordingVideoRender second;
    ASSERT_TRUE(m_videos->OnDecodedFrame(id, Red(640, 480), &first, &second));
    EXPECT_EQ(stream->GetWidth(), 640);
    EXPECT_EQ(stream->GetHeight(), 480);
    ASSERT_TRUE(stream->TakeChanged());
    ASSERT_NE(stream->GetTexture(), nullptr);
    const QImage shown = stream->GetTexture()->toImage();
    ASSERT_EQ(shown.size(), QSize(640, 480));
    for (const QPoint& at : {QPoint(0, 0), QPoint(639, 479), QPoint(320, 240)}) {
        EXPECT_TRUE(Near(shown.pixel(at), 255, 0, 0)) << Describe(shown.pixel(at)).toStdString();
        EXPECT_TRUE(Near(first.m_lastFrame.pixel(at), 255, 0, 0)) << Describe(first.m_lastFrame.pixel(at)).toStdString();
    }
    const QImage kept = second.m_lastFrame;
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(Near(kept.pixel(5, 5), 255, 0, 0)) << Describe(kept.pixel(5, 5)).toStdString();

    // The next frame, smaller and blue: target 2's first copy stays red, the size stays.
    ASSERT_TRUE(m_videos->OnDecodedFrame(id, Blue(320, 240), &first, &second));
    EXPECT_TRUE(Near(kept.pixel(5, 5), 255, 0, 0)) << Describe(kept.pixel(5, 5)).toStdString();
    EXPECT_TRUE(Near(second.m_lastFrame.pixel(5, 5), 0, 0, 255)) << Describe(second.m_lastFrame.pixel(5, 5)).toStdString();
    EXPECT_EQ(second.m_lastFrame.size(), QSize(320, 240));
    EXPECT_EQ(stream->GetWidth(), 640) << "set at the first frame only";
    EXPECT_EQ(stream->GetHeight(), 480);
    ASSERT_TRUE(stream->TakeChanged());
    const QImage next = stream->GetTexture()->toImage();
    EXPECT_EQ(next.size(), QSize(320, 240));
    EXPECT_TRUE(Near(next.pixel(5, 5), 0, 0, 255)) << Describe(next.pixel(5, 5)).toStdString();
    // No target: the stream alone.
    ASSERT_TRUE(m_videos->OnDecodedFrame(id, Red(), nullptr, nullptr));
    EXPECT_TRUE(stream->TakeChanged());
}

// ---- renders and the end of a stream -----------------------------------------------------------

// The decoder draws into the render of the user whose webcam shows its stream (the own render
// for the local user), is bound again when that changes, and on the stream's end stops its
// render, is retired and ends its thread: a later frame reaches nobody.
TEST_F(VideoStreams, DecodedFramesReachTheOwnersRenderUntilTheStreamEnds)
{
    const quint32 remoteId = NewStream();
    const quint32 ownId = NewStream();
    Join(0xA1, 2);
    Enter(0xB0B, 3, remoteId);
    C_OLKUser* me = Enter(0xA1, 2, ownId);
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(m_main->GetRoom()->GetMe(), me);
    C_TRecordingVideoRender remote;
    C_TRecordingVideoRender own;
    C_TRecordingVideoRender other;
    m_main->SetVideoRender(3, &remote);
    m_main->SetVideoRender(2, &other);  // the local user's slot: the own render is taken
    m_main->SetMyVideoRender(&own);
    remote.m_calls.clear();
    own.m_calls.clear();
    other.m_calls.clear();

    C_TWRTCVideoDecoder* decoder = Start(remoteId);
    C_TWRTCVideoDecoder* ownDecoder = Start(ownId);
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(ownDecoder, nullptr);
    EXPECT_EQ(decoder->GetRender(), &remote);
    EXPECT_EQ(ownDecoder->GetRender(), &own);
    EXPECT_EQ(remote.m_calls, QStringList({"Reset"}));
    EXPECT_EQ(own.m_calls, QStringList({"Reset"}));
    EXPECT_TRUE(other.m_calls.isEmpty());

    Probe::Hand(*decoder, Red(32, 24));
    ASSERT_TRUE(Probe::WaitHanded(*decoder, 1));
    EXPECT_EQ(Probe::Taken(*decoder), 1);
    EXPECT_EQ(remote.m_calls, QStringList({"Reset", "PushFrame"}));
    EXPECT_EQ(remote.m_lastFrame.size(), QSize(32, 24));
    EXPECT_TRUE(Stream(remoteId)->TakeChanged());

    // Binding again to the same render resets nothing.
    m_videos->UpdateRenders();
    EXPECT_EQ(remote.m_calls, QStringList({"Reset", "PushFrame"}));
    // The webcam now shows another stream: the decoder has no render.
    m_main->GetRoom()->GetUserBySlot(3)->SetWebcamID(qint32(remoteId + 1000));
    m_videos->UpdateRenders();
    EXPECT_EQ(decoder->GetRender(), nullptr);
    m_main->GetRoom()->GetUserBySlot(3)->SetWebcamID(qint32(remoteId));
    m_videos->UpdateRenders();
    EXPECT_EQ(decoder->GetRender(), &remote);
    EXPECT_EQ(remote.m_calls, QStringList({"Reset", "PushFrame", "Reset"}));

    TestSupport::TraceClear();
    m_videos->RemoveResource(remoteId);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TWRTCVideoDecoder::Stop(%1)").arg(remoteId)), 1);
    EXPECT_EQ(remote.m_calls, QStringList({"Reset", "PushFrame", "Reset", "Stop"}));
    EXPECT_EQ(Decoder(remoteId), nullptr);
    EXPECT_EQ(ProviderProbe::Retired(*m_videos), QList<C_TWRTCVideoDecoder*>({decoder}));
    EXPECT_TRUE(decoder->IsEnded());
    EXPECT_EQ(decoder->GetRender(), nullptr);
    ASSERT_TRUE(decoder->wait(10000)) << "its thread ends";
    Probe::Hand(*decoder, Red(32, 24));
    EXPECT_EQ(Probe::Handed(*decoder), 1);
    EXPECT_EQ(remote.m_calls.count(QStringLiteral("PushFrame")), 1);
    EXPECT_FALSE(Stream(remoteId)->TakeChanged());
    EXPECT_EQ(ProviderProbe::PacketCount(*m_videos, remoteId), 0);
    EXPECT_TRUE(ProviderProbe::HasFrameBuffer(*m_videos, remoteId)) << "kept for a restart";

    // A new start makes a new decoder; the retired one stays until the provider goes.
    C_TWRTCVideoDecoder* restarted = Start(remoteId);
    ASSERT_NE(restarted, nullptr);
    EXPECT_NE(restarted, decoder);
    EXPECT_EQ(ProviderProbe::Retired(*m_videos).size(), 1);

    // The manager's reset deletes the provider, which ends every decoder first.
    m_resources->Reset();
    EXPECT_EQ(own.m_calls, QStringList({"Reset", "Stop"}));
    EXPECT_EQ(remote.m_calls.count(QStringLiteral("Stop")), 2);
    m_main->RemoveVideoRender(&remote);
    m_main->RemoveVideoRender(&own);
    m_main->RemoveVideoRender(&other);
}

}  // namespace
