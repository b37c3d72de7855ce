// Link-statistics and media messages: bodies byte by byte, round trips through the body
// codecs and the frame, counted lists at the edge of the body, and the payload-only AES of
// the sound and video buffers.
#include "c_trtt.h"
#include "i_tmessagesender.h"
#include "s_tallbwstatus.h"
#include "s_tlimitbpemiter.h"
#include "s_tnackrequest.h"
#include "s_trtcpstat.h"
#include "s_trtt.h"
#include "s_tsendbwstatus.h"
#include "s_tsoundbuffer.h"
#include "s_tsoundvad.h"
#include "s_tvideobuffer.h"
#include "s_tvideoreceive.h"
#include "s_tvideostream.h"
#include "testsupport.h"
#include "tmessagefamilies.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>
#include <limits>

using namespace FrameTesting;

namespace {

// Engine memory that outlives the messages built on it.
const QByteArray& SoundSamples()
{
    // The messages are handed a bare pointer and a length, so a pattern built inside a case
    // builder would be gone once the builder returned. The static is built on the first call and
    // lives until the program ends.
    static const QByteArray samples = Pattern(160, 3);
    return samples;
}
const QByteArray& VideoFrame()
{
    static const QByteArray frame = Pattern(1200, 11);
    return frame;
}
const QByteArray& BigVideoFrame()
{
    // 65000 still fits the quint16 length that SetVideo takes, whose limit is 65535.
    static const QByteArray frame = Pattern(65000, 5);
    return frame;
}

// Appends one flag and five entries to each of the four value lists per client, the shape the
// writer requires. With clients = 2 the flags are true, false, the first bytes run 0 to 9, the
// second bytes 255 down to 246, and the first values are 0x01000000 to 0x01000004, then 0x02000000
// to 0x02000004. Existing content is not cleared, so pass a fresh message.
void FillAllBW(S_TAllBWStatus& m, int clients)
{
    for (int k = 0; k < clients; ++k) {
        m.m_flags << (k % 2 == 0);
        for (int i = 0; i < 5; ++i) {
            m.m_firstBytes << quint8(k * 5 + i);
            m.m_secondBytes << quint8(255 - k * 5 - i);
            m.m_firstValues << quint32(0x01000000u * quint32(k + 1) + quint32(i));
            // Only the very last value is the 32-bit maximum. For two clients the list is 0, 1000,
            // 2000, 3000, 4000, 0, 1000, 2000, 3000, 0xFFFFFFFF, so a lost or shifted tail changes
            // the result.
            m.m_secondValues << (k == clients - 1 && i == 4 ? 0xFFFFFFFFu : quint32(i * 1000));
        }
    }
}

// Each case holds a label, the type code, the name that ToString starts with, the expected
// GetSize, whether the body has a fixed length, a builder and, in some cases, the body as hex. The
// size counts 20 bytes in front of the body: the RTT body is 4+4+8+2+2+1 = 21 bytes, which gives
// 41. Numbers are little-endian, so 1000 (0x3e8) appears as e8030000.
std::vector<Case> MediaCases()
{
    std::vector<Case> cases;
    cases.push_back({"rtt request", 130, "RTT", 41, true, Make<S_TRtt>([](S_TRtt& m) {
                         m.m_sendTime = 1000;
                         m.m_packet_size = 3000;
                         m.m_messageCount = 4;
                         m.counter = 7;
                     }),
                     "e8030000" "00000000" "b80b000000000000" "0400" "0700" "00"});
    cases.push_back({"rtt answer extremes", 130, "RTT", 41, true, Make<S_TRtt>([](S_TRtt& m) {
                         m.m_sendTime = 0xFFFFFFFFu;
                         m.m_timeBetweenTwoMessage = 2600;
                         m.m_packet_size = kMax64;
                         m.m_messageCount = 0xFFFF;
                         m.counter = 0xFFFF;
                         m.m_ack = true;
                     }),
                     "ffffffff" "280a0000" "ffffffffffffffff" "ffff" "ffff" "01"});
    cases.push_back({"rtcp stat", 131, "RTCP_STAT", 33, true, Make<S_TRtcpStat>([](S_TRtcpStat& m) {
                         m.m_fractionLost = 255;
                         m.m_cumulative_lost = 5;
                         m.m_highestCounter = 0x01020304;
                         m.m_jitter = 0xFFFFFFFFu;
                     }),
                     "ff" "05000000" "04030201" "ffffffff"});
    // The body is the double -1.0, which the message holds from creation on. The sender id set
    // here does not show up in the eight body bytes.
    cases.push_back({"limit exclusion", 132, "LIMIT_BPEMITER", 28, true,
                     Make<S_TLimitBPEmiter>([](S_TLimitBPEmiter& m) { m.m_senderId = 1; }), "000000000000f0bf"});
    cases.push_back({"limit rate", 132, "LIMIT_BPEMITER", 28, true,
                     Make<S_TLimitBPEmiter>([](S_TLimitBPEmiter& m) { m.m_targetBP = 12345.678; })});
    // The body is one flag byte followed by five entries of 1+1+4+4 bytes, so 20 + 1 + 50 = 71.
    // The four arrays are interleaved on the wire: entry 0 is 01, f0, 0x100, 0xfffffff0, and then
    // entry 1 starts.
    cases.push_back({"send bw status", 133, "SEND_MY_BW_STATUS", 71, true,
                     Make<S_TSendBWStatus>([](S_TSendBWStatus& m) {
                         m.m_fullTcp = true;
                         for (int i = 0; i < 5; ++i) {
                             m.m_firstBytes[size_t(i)] = quint8(i + 1);
                             m.m_secondBytes[size_t(i)] = quint8(0xF0 + i);
                             m.m_firstValues[size_t(i)] = quint32(0x100 * (i + 1));
                             m.m_secondValues[size_t(i)] = 0xFFFFFFF0u + quint32(i);
                         }
                     }),
                     "01"
                     "01f0" "00010000" "f0ffffff"
                     "02f1" "00020000" "f1ffffff"
                     "03f2" "00030000" "f2ffffff"
                     "04f3" "00040000" "f3ffffff"
                     "05f4" "00050000" "f4ffffff"});
    cases.push_back({"all bw status empty", 134, "ALL_BW_STATUS", 22, false,
                     Make<S_TAllBWStatus>([](S_TAllBWStatus&) {}), "0000"});
    // Each client takes 1 + 5 * 10 = 51 bytes after the two-byte count, so 20 + 2 + 2 * 51 = 124.
    cases.push_back({"all bw status two clients", 134, "ALL_BW_STATUS", 124, false,
                     Make<S_TAllBWStatus>([](S_TAllBWStatus& m) { FillAllBW(m, 2); })});
    // The count leads, ahead of the source, as a u32; the samples follow as u16. That makes 20 + 4
    // + 4 + 3 * 2 = 34.
    cases.push_back({"nack three", 135, "NACK_REQUEST", 34, false, Make<S_TNackRequest>([](S_TNackRequest& m) {
                         m.m_source = 7;
                         m.m_samples = {1, 0x0203, 0xFFFF};
                     }),
                     "03000000" "07000000" "0100" "0302" "ffff"});
    cases.push_back({"nack none", 135, "NACK_REQUEST", 28, false,
                     Make<S_TNackRequest>([](S_TNackRequest& m) { m.m_source = 0xFFFFFFFFu; }),
                     "00000000" "ffffffff"});
    // 52 is 20 + 8 (session) + 4 (counter) + 2 + 16 (media header with its length) + 2 (payload
    // length). The 160 that follow are clear bytes; under AES they would take 176.
    cases.push_back({"sound buffer", 170, "SOUND_BUFFER", 52 + 160, false, Make<S_TSoundBuffer>([](S_TSoundBuffer& m) {
                         m.m_sessionId = 5;
                         m.m_counter = 9;
                         m.m_mediaHeader = Pattern(16, 1);
                         m.SetSamples(SoundSamples().constData(), quint16(SoundSamples().size()));
                     })});
    // Both byte arrays carry a u16 length, so the 16-byte media header starts with 1000 and the
    // missing payload is a bare 0000. The pattern starts at its seed and rises by 7: 02, 09, 10,
    // up to 6b.
    cases.push_back({"sound buffer empty payload", 170, "SOUND_BUFFER", 52, false,
                     Make<S_TSoundBuffer>([](S_TSoundBuffer& m) {
                         m.m_sessionId = kMax64;
                         m.m_counter = 0xFFFFFFFFu;
                         m.m_mediaHeader = Pattern(16, 2);
                     }),
                     "ffffffffffffffff" "ffffffff" "1000" "020910171e252c333a41484f565d646b" "0000"});
    // The layout matches the sound buffer, but the media header has 20 bytes instead of 16, hence
    // 56 rather than 52.
    cases.push_back({"video buffer", 180, "VIDEO_BUFFER", 56 + 1200, false, Make<S_TVideoBuffer>([](S_TVideoBuffer& m) {
                         m.m_sessionId = 5;
                         m.m_mediaHeader = Pattern(20, 4);
                         m.SetVideo(VideoFrame().constData(), quint16(VideoFrame().size()));
                     })});
    cases.push_back({"video buffer large frame", 180, "VIDEO_BUFFER", 56 + 65000, false,
                     Make<S_TVideoBuffer>([](S_TVideoBuffer& m) {
                         m.m_counter = 1;
                         m.m_mediaHeader = Pattern(20, 6);
                         m.SetVideo(BigVideoFrame().constData(), quint16(BigVideoFrame().size()));
                     })});
    cases.push_back({"sound vad", 171, "SOUND_VAD", 26, false,
                     Make<S_TSoundVAD>([](S_TSoundVAD& m) { m.m_entries = Hex("0001ff7f"); }), "04000001ff7f"});
    cases.push_back({"sound vad empty", 171, "SOUND_VAD", 22, false, Make<S_TSoundVAD>([](S_TSoundVAD&) {}),
                     "0000"});
    cases.push_back({"video receive", 182, "VIDEO_RECEIVE", 21, true,
                     Make<S_TVideoReceive>([](S_TVideoReceive& m) { m.m_receive = true; }), "01"});
    cases.push_back({"video stream", 183, "VIDEO_STREAM", 34, true, Make<S_TVideoStream>([](S_TVideoStream& m) {
                         m.m_resID = 12;
                         m.m_width = 640;
                         m.m_height = 480;
                         m.m_codec = 2;
                         m.m_start = true;
                     }),
                     "0c000000" "80020000" "e0010000" "02" "01"});
    // m_start is left untouched, so the last byte also pins its default of false.
    cases.push_back({"video stream extremes", 183, "VIDEO_STREAM", 34, true,
                     Make<S_TVideoStream>([](S_TVideoStream& m) {
                         m.m_resID = 0xFFFFFFFFu;
                         m.m_width = 0xFFFFFFFFu;
                         m.m_height = 1;
                         m.m_codec = 255;
                     }),
                     "ffffffff" "ffffffff" "01000000" "ff" "00"});
    return cases;
}

// Hands each message's frame to a list, as a connection would queue it.
class C_TFrameSender : public I_TMessageSender
{
public:
    bool TSendMessage(S_TMessage* message) override
    {
        // The message is serialised during the call and only its bytes are kept, so it need not
        // outlive the call.
        frames.push_back(S_TMessage::ToByte(message));
        return true;
    }
    std::vector<QByteArray> frames;
};
}  // namespace

// MediaCases has internal linkage; this member is the way to the cases from other translation
// units. Each call builds a new list.
std::vector<Case> MessageFamilies::Media()
{
    return MediaCases();
}

// Creates each media type by its code and checks the state it starts in. An empty list or array
// adds only its count or length field to the size: 134 is 20 + 2, 135 is 20 + 4 + 4, and 170 is 20
// + 8 + 4 + 2 + 2 = 36.
TEST(MediaMessages, CreationDefaults)
{
    struct Default { quint16 code; quint32 size; };
    const Default defaults[] = {{130, 41}, {131, 33}, {132, 28}, {133, 71}, {134, 22}, {135, 28},
                                {170, 36}, {171, 22}, {180, 36}, {182, 21}, {183, 34}};
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.code);
        Message message(S_TMessage::CreateMessage(d.code));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetType(), d.code);
        EXPECT_EQ(message->GetSize(), d.size);
        EXPECT_EQ(message->m_senderId, 0u);
        EXPECT_EQ(message->m_cipher, C_TAESCipher::GetDefault());
    }
    // These are the types whose body length does not depend on content, the same ones marked true
    // in the case list. For them m_size must already agree with GetSize before anything is
    // written.
    for (quint16 code : {130, 131, 132, 133, 182, 183}) {
        Message message(S_TMessage::CreateMessage(code));
        EXPECT_EQ(message->m_size, message->GetSize()) << "fixed bodies carry their size from creation on";
    }
    // Among the bodies compared here this is the only one that does not start as all zeros: its
    // default is -1.0. The counts below are hex digits, so 42 zeros stand for the 21 bytes of an
    // RTT body.
    EXPECT_EQ(Body(S_TLimitBPEmiter()).toHex(), QByteArray("000000000000f0bf"));
    EXPECT_EQ(Body(S_TRtt()).toHex(), QByteArray(42, '0'));
    EXPECT_EQ(Body(S_TVideoStream()).toHex(), QByteArray(28, '0'));
    EXPECT_EQ(Body(S_TSendBWStatus()).toHex(), QByteArray(102, '0'));
    EXPECT_EQ(Body(S_TVideoReceive()).toHex(), QByteArray("00"));
}

// Pins the exact ToString text of each type, including the trailing space most of them have. The
// two types whose text is only their name print no content even when filled, as the two-client
// status and the two-byte VAD show.
TEST(MediaMessages, LogTexts)
{
    S_TRtt rtt;
    rtt.m_packet_size = 3000;
    rtt.counter = 7;
    S_TRtcpStat rtcp;
    rtcp.m_cumulative_lost = 5;
    rtcp.m_jitter = 9;
    S_TLimitBPEmiter exclusion;
    S_TLimitBPEmiter rate;
    // The text shows six significant digits, so this value is expected as 12345.7.
    rate.m_targetBP = 12345.678;
    S_TSendBWStatus bw;
    S_TAllBWStatus all;
    FillAllBW(all, 2);
    S_TNackRequest nack;
    nack.m_source = 7;
    nack.m_samples = {4, 5};
    S_TSoundBuffer sound;
    sound.m_sessionId = 5;
    sound.m_counter = 9;
    sound.SetSamples(SoundSamples().constData(), 160);
    S_TVideoBuffer video;
    video.m_sessionId = 5;
    video.SetVideo(VideoFrame().constData(), 1200);
    S_TSoundVAD vad;
    vad.m_entries = Hex("0102");
    S_TVideoReceive receive;
    receive.m_receive = true;
    S_TVideoStream stream;
    stream.m_resID = 12;
    stream.m_width = 640;
    stream.m_height = 480;
    stream.m_codec = 2;
    stream.m_start = true;

    // The table holds pointers to the local messages above, so it must not outlive them.
    const struct {
        const S_TMessage* message;
        const char* text;
    } texts[] = {
        {&rtt, "RTT m_timeBetweenTwoMessage(0) m_packet_size(3000) m_ack (false) counter (7) "},
        {&rtcp, "RTCP_STAT m_cumulative_lost(5) m_jitter(9) "},
        {&exclusion, "LIMIT_BPEMITER m_targetBP(-1) "},
        {&rate, "LIMIT_BPEMITER m_targetBP(12345.7) "},
        {&bw, "SEND_MY_BW_STATUS m_fullTcp(0) "},
        {&all, "ALL_BW_STATUS"},
        {&nack, "NACK_REQUEST FROM SRC : 7 m_samplesSize(2) "},
        {&sound, "SOUND_BUFFER m_sessionId(5) m_counter(9) m_samplesSize(160) "},
        {&video, "VIDEO_BUFFER m_sessionId(5) m_counter(0) m_videoSize(1200) "},
        {&vad, "SOUND_VAD"},
        {&receive, "VIDEO_RECEIVE m_receive(1) "},
        {&stream, "VIDEO_STREAM resID(12) width(640) height(480) codec(2) start(true) "},
    };
    for (const auto& t : texts) EXPECT_EQ(t.message->ToString(), QString::fromLatin1(t.text));

    // The two flags print differently: m_fullTcp as 0 or 1, m_ack as false or true. The table
    // covered the false side, these checks cover the other.
    bw.m_fullTcp = true;
    EXPECT_EQ(bw.ToString(), QStringLiteral("SEND_MY_BW_STATUS m_fullTcp(1) "));
    rtt.m_ack = true;
    EXPECT_EQ(rtt.ToString(), QStringLiteral("RTT m_timeBetweenTwoMessage(0) m_packet_size(3000) m_ack (true) counter (7) "));
}

// Takes a request through the frame and back, then hands it to OnRtt, which must send exactly one
// answer through the sender it was built with. The frame has 43 bytes: 20 in front, 21 of body and
// 2 behind.
TEST(MediaMessages, RttRequestIsAnsweredAsA43ByteKeylessFrame)
{
    S_TRtt request;
    request.m_sendTime = 1000;
    request.m_packet_size = 3000;
    request.m_messageCount = 4;
    request.counter = 7;
    int result = -1;
    Message received = ReadOneFrame(Frame(request), nullptr, &result);
    ASSERT_EQ(result, 0);
    const S_TRtt* rtt = dynamic_cast<const S_TRtt*>(received.get());
    ASSERT_NE(rtt, nullptr);

    C_TFrameSender sender;
    C_TRtt probe(&sender, nullptr);
    probe.OnRtt(rtt);
    ASSERT_EQ(sender.frames.size(), 1u);
    const QByteArray answer = Plain(sender.frames[0]);
    ASSERT_EQ(answer.size(), 43);
    // Every field of the request comes back unchanged; only the last byte, the ack flag, goes from
    // 00 to 01.
    EXPECT_EQ(answer.mid(20, 21).toHex(), QByteArray("e8030000" "00000000" "b80b000000000000" "0400" "0700" "01"));
}

// Covers both directions of the counted lists: a count that the bytes cannot back up fails the
// read, and lists that do not match in length are written as an empty status.
TEST(MediaMessages, AllBWStatusCountsAndLists)
{
    // A count of 0 reads nothing after it.
    int result = 0;
    // The 60 bytes after the count are left alone. A successful read returns the position it
    // reached, counted with the 20 bytes in front of the body: 20 + 2 = 22.
    Message read = ReadBody(134, Hex("0000") + Pattern(60, 1), &result);
    EXPECT_EQ(result, 22);
    EXPECT_TRUE(dynamic_cast<S_TAllBWStatus*>(read.get())->m_flags.isEmpty());

    // Entries that would pass the end of the body are not read, and the read fails.
    S_TAllBWStatus two;
    FillAllBW(two, 2);
    const QByteArray body = Body(two);
    // The full body is 2 + 2 * 51 = 104 bytes. With one byte missing the first client is still
    // complete, yet it is not kept: the list stays empty rather than half filled.
    read = ReadBody(134, body.left(body.size() - 1), &result);
    EXPECT_EQ(result, kFieldFailed);
    EXPECT_TRUE(dynamic_cast<S_TAllBWStatus*>(read.get())->m_flags.isEmpty());
    // A count of 65535 would need 65535 * 51 = 3342285 bytes, while 102 are there.
    read = ReadBody(134, Hex("ffff") + body.mid(2), &result);
    EXPECT_EQ(result, kFieldFailed);

    // Drops the lines logged so far, so the check below can only match an error from the frame
    // that follows.
    TestSupport::TakeLogLines();
    // Announces three clients (153 bytes) but carries two (102). Through the whole frame path the
    // failed body read surfaces as result 3 and a logged error naming the type.
    QByteArray frame = RawFrame(134, Hex("0300") + body.mid(2));
    EXPECT_EQ(Read(frame).result, 3);
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TMessage::ReadFromByte() Data error ID : 134")));

    // Value lists that do not hold five entries per flag: count 0 and an error line.
    S_TAllBWStatus uneven;
    FillAllBW(uneven, 2);
    // Leaves nine second values for two flags, where ten are needed. GetSize must then drop to the
    // size of an empty status, because size and written body have to agree.
    uneven.m_secondValues.removeLast();
    EXPECT_EQ(uneven.GetSize(), 22u);
    const QByteArray unevenFrame = Frame(uneven);
    ASSERT_EQ(unevenFrame.size(), 24);
    EXPECT_EQ(Plain(unevenFrame).mid(20, 2).toHex(), QByteArray("0000"));
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(),
                         QStringLiteral("S_TAllBWStatus::ChildToByte() bad param - different list size")));
    // One flag with no values breaks the same rule: five entries per flag are required in each
    // list.
    S_TAllBWStatus flagsOnly;
    flagsOnly.m_flags = {true};
    EXPECT_EQ(Frame(flagsOnly).size(), 24);
}

// Unlike the bandwidth status, a NACK whose samples are cut short still reads successfully. It
// keeps the source and ends up with an empty list, so callers see a count of 0 and not the
// announced one.
TEST(MediaMessages, NackRequestWithoutItsValuesHoldsNone)
{
    // Three values announced, two present: none is read, and none is claimed afterwards.
    int result = 0;
    // Three samples need 6 bytes and 4 are present. The result 28 is 20 plus the two u32 fields,
    // so the position stops before the samples.
    Message read = ReadBody(135, Hex("03000000" "07000000" "01000200"), &result);
    EXPECT_EQ(result, 28);
    const S_TNackRequest* nack = dynamic_cast<const S_TNackRequest*>(read.get());
    ASSERT_NE(nack, nullptr);
    EXPECT_EQ(nack->m_source, 7u);
    EXPECT_EQ(nack->GetSamplesSize(), 0);
    EXPECT_EQ(nack->GetSize(), 28u);
    EXPECT_EQ(nack->ToString(), QStringLiteral("NACK_REQUEST FROM SRC : 7 m_samplesSize(0) "));
    // The count written is that of the samples held, not the 3 that came in, so a copy sent on is
    // consistent.
    Message clone(S_TMessage::Clone(nack));
    EXPECT_EQ(Body(*clone).toHex(), QByteArray("00000000" "07000000"));

    // A count of 2^32 - 1 reserves nothing.
    read = ReadBody(135, Hex("ffffffff" "01000000" "0100"), &result);
    EXPECT_EQ(result, 28);
    EXPECT_EQ(dynamic_cast<const S_TNackRequest*>(read.get())->GetSamplesSize(), 0);
    // The two u32 fields themselves are fixed-width.
    read = ReadBody(135, Hex("01000000" "0100"), &result);
    EXPECT_EQ(result, kFieldFailed);
}

// The u16 count must be covered by the bytes behind it: 5 announced with 4 present fails and keeps
// nothing, while 4 with 4 reads to 20 + 2 + 4 = 26. A single byte cannot even hold the count.
TEST(MediaMessages, SoundVadEntriesPastTheEndFailTheRead)
{
    int result = 0;
    Message read = ReadBody(171, Hex("0500" "01020304"), &result);
    EXPECT_EQ(result, kFieldFailed);
    EXPECT_TRUE(dynamic_cast<const S_TSoundVAD*>(read.get())->m_entries.isEmpty());
    read = ReadBody(171, Hex("0400" "01020304"), &result);
    EXPECT_EQ(result, 26);
    EXPECT_EQ(dynamic_cast<const S_TSoundVAD*>(read.get())->m_entries, Hex("01020304"));
    read = ReadBody(171, Hex("00"), &result);
    EXPECT_EQ(result, kFieldFailed);
}

// Follows a keyed payload from the sender's clear bytes to the receiver. The first GetSize
// encrypts, because the padded length is part of the size; later sizes and frames reuse that
// result. Session, counter and media header stay readable without the payload key.
TEST(MediaMessages, KeyedSoundBufferEncryptsItsPayloadOnceAndOnlyIt)
{
    QByteArray samples = SoundSamples();
    S_TSoundBuffer sound;
    sound.m_sessionId = 0x0102030405060708ULL;
    sound.m_counter = 0x0A0B0C0D;
    sound.m_mediaHeader = Pattern(16, 9);
    sound.m_cipher = KeyedCipher();
    sound.SetSamples(samples.constData(), quint16(samples.size()));
    // AES padding adds a whole block when the input is already a multiple of 16, so 160 bytes
    // become 176 and the size is 52 + 176 = 228.
    EXPECT_EQ(sound.GetSize(), 228u);
    // Must come after GetSize, which is what fills the payload array.
    const QByteArray payload = sound.GetPayload();
    EXPECT_EQ(payload.size(), 176);
    // Compares equal lengths, so the check rests on the content and not on the 16 bytes of
    // padding.
    EXPECT_NE(payload.left(160), SoundSamples());
    samples[0] = char(samples[0] ^ 0xFF);  // the engine's bytes change after the first size
    EXPECT_EQ(sound.GetSize(), 228u);
    EXPECT_EQ(sound.GetPayload(), payload) << "encrypted once";

    const QByteArray frame = Frame(sound);
    ASSERT_EQ(frame.size(), 230);
    const QByteArray plain = Plain(frame);
    // The length at the start of the frame covers everything, including the two bytes behind the
    // body. The offsets below follow from the layout: session at 20, counter at 28, media header
    // length at 32 and bytes at 34, payload length at 50 and bytes at 52.
    EXPECT_EQ(GetU32(plain, 0), 230u);
    EXPECT_EQ(GetU64(plain, 20), sound.m_sessionId);
    EXPECT_EQ(GetU32(plain, 28), sound.m_counter);
    EXPECT_EQ(GetU16(plain, 32), 16);
    EXPECT_EQ(plain.mid(34, 16), sound.m_mediaHeader);
    EXPECT_EQ(GetU16(plain, 50), 176);
    EXPECT_EQ(plain.mid(52, 176), payload);
    EXPECT_EQ(Frame(sound), frame);

    // The same key recovers the engine's bytes as they were at the first size.
    int result = -1;
    Message same = ReadOneFrame(frame, KeyedCipher(), &result);
    ASSERT_EQ(result, 0);
    auto* received = dynamic_cast<const S_TSoundBuffer*>(same.get());
    ASSERT_NE(received, nullptr);
    // The received message keeps the encrypted array as it arrived and holds the clear bytes apart
    // from it. That is why GetSize still answers 228 below although only 160 samples are reported.
    EXPECT_EQ(received->GetPayload(), payload);
    EXPECT_EQ(received->GetSamplesSize(), 160);
    EXPECT_EQ(QByteArray(received->GetSamples(), received->GetSamplesSize()), SoundSamples());
    EXPECT_TRUE(received->OwnsPayload());
    EXPECT_EQ(received->GetSize(), 228u);

    // Another key: the frame still reads (its header is not encrypted), the payload does not.
    Message other = ReadOneFrame(frame, OtherCipher(), &result);
    ASSERT_EQ(result, 0);
    auto* wrong = dynamic_cast<const S_TSoundBuffer*>(other.get());
    EXPECT_EQ(wrong->m_counter, sound.m_counter);
    // A payload that cannot be decrypted is reported as length 0 with a null pointer, so callers
    // have to check the size before touching the samples.
    EXPECT_EQ(wrong->GetSamplesSize(), 0);
    EXPECT_EQ(wrong->GetSamples(), nullptr);
    EXPECT_EQ(wrong->ToString(), QStringLiteral("SOUND_BUFFER m_sessionId(72623859790382856) m_counter(168496141) m_samplesSize(0) "));

    // Keyless: the payload array is the clear bytes.
    S_TSoundBuffer keyless;
    keyless.SetSamples(SoundSamples().constData(), 160);
    // No media header was set and nothing is padded, so the size is the 36 bytes of an empty
    // message plus the 160 samples.
    EXPECT_EQ(keyless.GetSize(), 36u + 160u);
    EXPECT_EQ(keyless.GetPayload(), SoundSamples());
    Message plainRead = ReadOneFrame(Frame(keyless), nullptr, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(dynamic_cast<const S_TSoundBuffer*>(plainRead.get())->GetPayload(), SoundSamples());
}

// A receiver must cope with payloads that yield no clear bytes. In each case here the read itself
// succeeds, and the problem shows only as a clear size of 0 or an empty payload array.
TEST(MediaMessages, EmptyOrUndecryptablePayloadGivesAnEmptyClearPayload)
{
    // An empty payload array: clear length 0, with or without a key.
    for (C_TAESCipher* cipher : {static_cast<C_TAESCipher*>(nullptr), KeyedCipher()}) {
        int result = 0;
        Message read = ReadBody(170, Hex("0500000000000000" "09000000" "0000" "0000"), &result, cipher);
        EXPECT_EQ(result, 36);
        auto* sound = dynamic_cast<const S_TSoundBuffer*>(read.get());
        EXPECT_EQ(sound->GetSamplesSize(), 0);
        EXPECT_EQ(sound->GetSamples(), nullptr);
        EXPECT_EQ(sound->ToString(), QStringLiteral("SOUND_BUFFER m_sessionId(5) m_counter(9) m_samplesSize(0) "));
    }
    // A payload that is not a whole number of blocks does not decrypt.
    int result = 0;
    // The payload is three bytes long, so the read ends at 36 + 3 = 39. The encrypted bytes remain
    // available through GetPayload even though no clear frame comes out of them.
    Message read = ReadBody(180, Hex("0000000000000000" "00000000" "0000" "0300010203"), &result, KeyedCipher());
    EXPECT_EQ(result, 39);
    auto* video = dynamic_cast<const S_TVideoBuffer*>(read.get());
    EXPECT_EQ(video->GetVideoSize(), 0);
    EXPECT_EQ(video->GetPayload(), Hex("010203"));

    // A payload array whose length runs past the body is not read; the fields before it are.
    read = ReadBody(170, Hex("0500000000000000" "09000000" "0000" "1000abcd"), &result);
    EXPECT_EQ(result, 36);
    EXPECT_TRUE(dynamic_cast<const S_TSoundBuffer*>(read.get())->GetPayload().isEmpty());
}

// The video buffer follows the same path as the sound buffer: 1200 is 75 blocks, so padding makes
// it 1216.
TEST(MediaMessages, KeyedVideoBufferRoundTripAndSizeTakenTwice)
{
    S_TVideoBuffer video;
    video.m_sessionId = 5;
    video.m_counter = 77;
    video.m_mediaHeader = Pattern(20, 8);
    video.m_cipher = KeyedCipher();
    video.SetVideo(VideoFrame().constData(), quint16(VideoFrame().size()));
    EXPECT_EQ(video.GetSize(), 56u + 1216u);
    const QByteArray payload = video.GetPayload();
    EXPECT_EQ(video.GetSize(), 56u + 1216u);
    // Compares addresses, not content. The local payload copy keeps the first buffer alive, so an
    // equal address means that the array was not built again.
    EXPECT_EQ(video.GetPayload().constData(), payload.constData()) << "the second size reuses the first encryption";
    const QByteArray frame = Frame(video);
    EXPECT_EQ(frame.size(), 56 + 1216 + 2);
    const QByteArray plain = Plain(frame);
    EXPECT_EQ(GetU32(plain, 28), 77u);
    EXPECT_EQ(plain.mid(34, 20), video.m_mediaHeader);

    int result = -1;
    Message read = ReadOneFrame(frame, KeyedCipher(), &result);
    ASSERT_EQ(result, 0);
    auto* received = dynamic_cast<const S_TVideoBuffer*>(read.get());
    EXPECT_EQ(QByteArray(received->GetVideo(), received->GetVideoSize()), VideoFrame());
    EXPECT_EQ(received->ToString(), QStringLiteral("VIDEO_BUFFER m_sessionId(5) m_counter(77) m_videoSize(1200) "));
}

// SetSamples only borrows the sender's memory, so a message that is queued or kept has to be
// copied. Each way of copying must give a message that needs neither that memory nor its source.
TEST(MediaMessages, MediaCopiesOwnTheirClearPayload)
{
    // A copy of the sender's message owns a copy of the engine's bytes.
    QByteArray engine = SoundSamples();
    std::unique_ptr<S_TSoundBuffer> source(new S_TSoundBuffer());
    source->m_cipher = KeyedCipher();
    source->m_mediaHeader = Pattern(16, 0);
    source->SetSamples(engine.constData(), quint16(engine.size()));
    EXPECT_FALSE(source->OwnsPayload());
    Message clone(S_TMessage::Clone(source.get()));
    auto* copy = dynamic_cast<S_TSoundBuffer*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsPayload());
    EXPECT_EQ(copy->m_cipher, KeyedCipher()) << "the copy keeps the cipher context";
    engine.fill('\0');
    EXPECT_EQ(QByteArray(copy->GetSamples(), copy->GetSamplesSize()), SoundSamples());
    EXPECT_EQ(copy->GetSize(), 228u);

    // A copy of a received message that was decrypted outlives its source.
    const QByteArray frame = Frame(*copy);
    int result = -1;
    Message received = ReadOneFrame(frame, KeyedCipher(), &result);
    ASSERT_EQ(result, 0);
    // Asking for the size triggers decryption, so the clone below is taken from a message that
    // already holds clear bytes.
    EXPECT_EQ(dynamic_cast<S_TSoundBuffer*>(received.get())->GetSamplesSize(), 160);
    Message second(S_TMessage::Clone(received.get()));
    received.reset();
    auto* kept = dynamic_cast<S_TSoundBuffer*>(second.get());
    EXPECT_EQ(QByteArray(kept->GetSamples(), kept->GetSamplesSize()), SoundSamples());
    EXPECT_EQ(Frame(*kept), frame) << "same payload array, same selector: same frame";

    // A copy of a received message not yet decrypted decrypts on its own.
    Message undecrypted = ReadOneFrame(frame, KeyedCipher(), &result);
    Message third(S_TMessage::Clone(undecrypted.get()));
    undecrypted.reset();
    auto* lazy = dynamic_cast<S_TSoundBuffer*>(third.get());
    EXPECT_EQ(QByteArray(lazy->GetSamples(), lazy->GetSamplesSize()), SoundSamples());

    // Copy construction and assignment follow the same rule.
    S_TSoundBuffer constructed(*kept);
    S_TSoundBuffer assigned;
    assigned = constructed;
    // Destroys the message that constructed was copied from; kept points into it and must not be
    // used after this line.
    second.reset();
    EXPECT_EQ(QByteArray(assigned.GetSamples(), assigned.GetSamplesSize()), SoundSamples());
    // Different addresses show that assignment made its own buffer and does not share one with its
    // source.
    EXPECT_NE(assigned.GetSamples(), constructed.GetSamples());
}

// When encryption fails, the message must yield no frame at all instead of falling back to the
// clear bytes.
TEST(MediaMessages, PayloadEncryptionFailureRefusesTheFrame)
{
    C_TAESCipher shortKey;
    shortKey.SetKey(QStringLiteral("0011223344"));  // 5 bytes: not an AES key
    S_TSoundBuffer sound;
    sound.m_mediaHeader = Pattern(16, 1);
    sound.SetSamples(SoundSamples().constData(), 160);
    // The message only borrows the cipher, which lives on the stack here and is declared first so
    // that it is destroyed last.
    sound.m_cipher = &shortKey;
    TestSupport::TakeLogLines();
    EXPECT_TRUE(Frame(sound).isEmpty());
    const QStringList lines = TestSupport::TakeLogLines();
    EXPECT_TRUE(HasError(lines, QStringLiteral("S_TSoundBuffer::GetSize() payload encryption failed")));
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, QStringLiteral("S_TMessage::ToByte()")));
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, QStringLiteral("170")));
    // Never in the clear: the payload array stays empty and the body is refused again.
    EXPECT_TRUE(sound.GetPayload().isEmpty());
    QByteArray buffer(int(sound.GetSize()) + 2, '\0');
    // Calls the body writer directly, without ToByte in front, to show that it refuses on its own
    // even with a buffer of sufficient size.
    EXPECT_EQ(sound.ChildToByte(buffer), kFieldFailed);
    EXPECT_TRUE(Frame(sound).isEmpty());
    // The clear bytes are still the engine's; nothing else is lost.
    EXPECT_EQ(sound.GetSamplesSize(), 160);

    // The video buffer has its own GetSize and its own error text, so the same failure is checked
    // there too.
    S_TVideoBuffer video;
    video.SetVideo(VideoFrame().constData(), 1200);
    video.m_cipher = &shortKey;
    EXPECT_TRUE(Frame(video).isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TVideoBuffer::GetSize() payload encryption failed")));
}

// The payload length travels as a u16. At 65536 it would wrap to 0, so the frame has to be
// refused; the clear 65535 bytes are the largest payload that fits.
TEST(MediaMessages, OverlongPayloadIsRefusedRatherThanWrapped)
{
    // 65535 clear bytes pad to 65536 under AES: more than a short array can hold.
    static const QByteArray big(65535, 'v');
    S_TVideoBuffer video;
    video.SetVideo(big.constData(), 0xFFFF);
    video.m_cipher = KeyedCipher();
    TestSupport::TakeLogLines();
    EXPECT_TRUE(Frame(video).isEmpty());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), QStringLiteral("180")));
    // Keyless it fits exactly.
    S_TVideoBuffer keyless;
    keyless.SetVideo(big.constData(), 0xFFFF);
    EXPECT_EQ(Frame(keyless).size(), 36 + 0xFFFF + 2);
}
