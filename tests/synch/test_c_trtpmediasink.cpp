// The media sink: the payload header read into the RTP header record, the packet counted in
// the statistics and handed to the renderer, audio in place and video on the GUI thread.
#include "c_tfakechannel.h"
#include "c_tmediabuffers.h"
#include "c_trecordingrenderer.h"

#include "c_taescipher.h"
#include "c_trtpmediasink.h"
#include "c_trtpreceivestatistics.h"
#include "c_ttestclock.h"
#include "s_trtpheader.h"
#include "s_tvideobuffer.h"
#include "tmediapayloadheader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace MediaBuffers;

// The members are built from top to bottom, so the test clock is in place before the channel and
// the statistics exist, and the statistics can take the channel's address. Keep that order. No
// observer is passed, since these tests look at the counts alone.
class MediaSink : public ::testing::Test
{
protected:
    C_TScopedTestClock m_clock;
    C_TFakeChannel m_channel;
    C_TRtpReceiveStatistics m_statistics{&m_channel, nullptr};
    C_TRecordingRenderer m_renderer;
};

TEST_F(MediaSink, AudioHeaderFieldsPayloadAndArrivalReachTheRendererInPlace)
{
    C_TRtpMediaSink sink(&m_channel, &m_statistics, &m_renderer, 0x1a2b, false);
    // The clock counts milliseconds, and the sink turns the audio arrival into 48 kHz units:
    // 123456 * 48 = 5925888, the same scale as the audio timestamp. This value still fits 32 bits;
    // the next test covers one that does not.
    m_clock->Advance(123456);
    S_TSound sound(0x2c3d, AudioHeader(77, 0xabcdef01, 960 * 77), QByteArray("opus-frame"), 42);
    sink.Deliver(&sound.m_message);
    const auto packets = m_renderer.Packets();
    ASSERT_EQ(packets.size(), 1);
    const S_TRtpHeader& h = packets[0].m_header;
    EXPECT_TRUE(h.m_marker);
    EXPECT_EQ(h.m_payloadType, 111);
    EXPECT_EQ(h.m_sequenceNumber, 77);
    EXPECT_EQ(h.m_ssrc, 0xabcdef01u);
    EXPECT_EQ(h.m_timestamp, 960u * 77u);
    // Bytes 2 to 5: the comfort-noise flag, the channels and the frame type.
    EXPECT_TRUE(h.m_comfortNoise);
    EXPECT_EQ(h.m_channels, 0x0b);
    EXPECT_EQ(h.m_frameType, 0x0d0c);
    EXPECT_EQ(packets[0].m_payload, QByteArray("opus-frame"));
    EXPECT_EQ(packets[0].m_arrival, 123456u * 48u);
    EXPECT_TRUE(packets[0].m_onGuiThread);
    // The highest counter comes from the message (42), not from the sequence number in its payload
    // header (77).
    EXPECT_EQ(m_statistics.GetHighestCounter(), 42u);
    // Streams are keyed by the SSRC of the payload header, not by the sender id 0x2c3d of the
    // message.
    ASSERT_NE(m_statistics.GetStream(0xabcdef01), nullptr);
    EXPECT_EQ(sink.GetLocalUserId(), 0x1a2bu);
}

TEST_F(MediaSink, TheAudioArrivalWrapsAsThirtyTwoBits)
{
    C_TRtpMediaSink sink(&m_channel, &m_statistics, &m_renderer, 0, false);
    m_clock->Advance(100000000);  // 100000 s: 4.8e12 in 48 kHz units
    S_TSound sound(1, AudioHeader(1, 5), QByteArray("x"));
    sink.Deliver(&sound.m_message);
    ASSERT_EQ(m_renderer.Count(), 1);
    // The product is taken in 64 bits and then cut to 32: 4800000000000 modulo 2^32 is 2521530368.
    // Jitter needs arrival differences alone, and these stay right across a wrap in unsigned
    // arithmetic.
    EXPECT_EQ(m_renderer.Packets()[0].m_arrival, static_cast<quint32>(100000000ULL * 48ULL));
}

TEST_F(MediaSink, ShortHeadersOtherTypesAndADetachedSinkCountAndDeliverNothing)
{
    C_TRtpMediaSink sink(&m_channel, &m_statistics, &m_renderer, 0, false);
    // A 15 byte audio header and a 19 byte video header are refused before the statistics see the
    // packet, so no stream is created for them. A null message is passed over in the same way.
    S_TSound shortAudio(1, AudioHeader(1, 5, 0, 15), QByteArray("x"));
    sink.Deliver(&shortAudio.m_message);
    S_TVideo shortVideo(1, VideoHeader(1, 6, 100, 0, 19), QByteArray("y"));
    sink.Deliver(&shortVideo.m_message);
    sink.Deliver(nullptr);
    EXPECT_EQ(m_renderer.Count(), 0);
    EXPECT_EQ(m_statistics.GetStreamCount(), 0);

    sink.SetRenderer(nullptr);
    // This header is complete and the message carries counter 9, yet without a renderer the packet
    // is not counted either, so the highest counter stays 0.
    S_TSound audio(1, AudioHeader(1, 5), QByteArray("x"), 9);
    sink.Deliver(&audio.m_message);
    EXPECT_EQ(m_statistics.GetStreamCount(), 0);
    EXPECT_EQ(m_statistics.GetHighestCounter(), 0u);
}

TEST_F(MediaSink, APayloadThatDoesNotDecryptIsDeliveredWithLengthZero)
{
    // The frame is written with one key and read with another. Both ciphers must outlive the calls
    // that use them, because the message and the reader get plain pointers.
    C_TAESCipher sending;
    sending.SetKey(QStringLiteral("00112233445566778899aabbccddeeff"));
    C_TAESCipher receiving;
    receiving.SetKey(QStringLiteral("ffeeddccbbaa99887766554433221100"));
    S_TSound sound(1, AudioHeader(3, 5), QByteArray(64, 'p'));
    sound.m_message.m_cipher = &sending;
    QByteArray frame = S_TMessage::ToByte(&sound.m_message);
    ASSERT_FALSE(frame.isEmpty());
    S_TMessage* read = nullptr;
    // Reading still succeeds with the wrong key: a payload that cannot be decrypted does not make
    // the frame invalid.
    ASSERT_EQ(S_TMessage::ReadFromByte(frame, read, &receiving), S_TMessage::kReadLast);
    std::unique_ptr<S_TMessage> message(read);

    C_TRtpMediaSink sink(&m_channel, &m_statistics, &m_renderer, 0, false);
    sink.Deliver(static_cast<S_TMediaBuffer*>(message.get()));
    const auto packets = m_renderer.Packets();
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets[0].m_length, 0);
    // The payload header can be read although the payload cannot, so the renderer still learns
    // which sequence number arrived.
    EXPECT_EQ(packets[0].m_header.m_sequenceNumber, 3);
}

TEST_F(MediaSink, VideoFieldsRotationAndCodecTables)
{
    // Rotation codes 0 to 3 are quarter turns, so code 3 gives 270 degrees; the other codes tried,
    // 7 and 255, fall back to 0. Payload types 100, 101 and 102 give codecs 2, 3 and 4, and the
    // others tried give 0.
    const struct {
        quint8 rotationCode;
        qint32 degrees;
        quint8 payloadType;
        qint32 codec;
    } cases[] = {{0, 0, 100, 2}, {1, 90, 101, 3}, {2, 180, 102, 4}, {3, 270, 99, 0}, {7, 0, 101, 3}, {255, 0, 0, 0}};
    for (const auto& c : cases) {
        S_TRtpHeader header;
        quint32 arrival = 0;
        ASSERT_TRUE(ReadMediaPayloadHeader(S_TVideoBuffer::kType, VideoHeader(9, 0x77, c.payloadType, c.rotationCode),
                                           header, arrival));
        // The cast to int makes a failure print the code as a number; a quint8 would be streamed
        // as a character.
        EXPECT_EQ(header.m_rotation, c.degrees) << int(c.rotationCode);
        EXPECT_EQ(header.m_codec, c.codec) << int(c.payloadType);
        EXPECT_EQ(header.m_sequenceNumber, 9);
        EXPECT_EQ(header.m_ssrc, 0x77u);
        EXPECT_EQ(header.m_timestamp, 27000u);
        EXPECT_EQ(header.m_frameType, 0x22);
        EXPECT_EQ(header.m_width, 0x1414);
        EXPECT_EQ(header.m_height, 0x1616);
        EXPECT_TRUE(header.m_firstPacket);
    }
}

TEST_F(MediaSink, VideoIsCountedOnTheReadingThreadAndRenderedOnTheGuiThreadAsCopies)
{
    C_TRtpMediaSink sink(&m_channel, &m_statistics, &m_renderer, 0, true);
    m_clock->Advance(5000);
    std::thread reader([&] {
        for (quint16 s = 1; s <= 3; ++s) {
            S_TVideo video(4, VideoHeader(s, 0x99, 101, 2), QByteArray(10, char('0' + s)), s);
            sink.Deliver(&video.m_message);
        }  // each message and its payload are gone before the GUI thread renders
    });
    reader.join();
    ASSERT_NE(m_statistics.GetStream(0x99), nullptr);
    EXPECT_EQ(m_statistics.GetStream(0x99)->GetReceived(), 3u);
    // Joining the thread runs no events here, so the three packets are still queued for the GUI
    // thread although they are already counted.
    EXPECT_EQ(m_renderer.Count(), 0);
    ASSERT_TRUE(WaitFor([&] { return m_renderer.Count() == 3; }));
    const auto packets = m_renderer.Packets();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(packets[i].m_onGuiThread);
        EXPECT_EQ(packets[i].m_payload, QByteArray(10, char('1' + i)));
        EXPECT_EQ(packets[i].m_header.m_rotation, 180);
        // The video arrival stays in milliseconds, unlike the audio arrival, which is multiplied
        // by 48.
        EXPECT_EQ(packets[i].m_arrival, 5000u);
    }

    // Packets queued before a detach are dropped.
    std::thread late([&] {
        S_TVideo video(4, VideoHeader(4, 0x99), QByteArray("z"), 4);
        sink.Deliver(&video.m_message);
    });
    late.join();
    // The detach comes after the packet was queued and before events run. The count must therefore
    // stay at 3 once the queue has been processed.
    sink.SetRenderer(nullptr);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_renderer.Count(), 3);
}

}  // namespace
