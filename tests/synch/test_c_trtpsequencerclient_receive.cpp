// What the media client does with what it receives, by UDP and by TCP: the dispatch table,
// the receive path with its statistics and speaking marks, and bad input of every kind.
#include "c_tmediaclientworld.h"
#include "c_trecordingrenderer.h"

#include "c_taudiomanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tnetworkobserver.h"
#include "c_trtpmediasink.h"
#include "c_trtpreceivestatistics.h"
#include "c_tsequenceraudioadd.h"
#include "i_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "s_tdispatchmessage.h"
#include "s_tdummy.h"
#include "s_tlimitbpemiter.h"
#include "s_trtcpstat.h"
#include "s_trtt.h"
#include "s_tserverconnect.h"
#include "s_tvideostream.h"

#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace MediaBuffers;

// Receiver for the emitter that notes the sender id of every message it is given, and the thread
// that gave it. It keeps nothing of the message itself, so it does not depend on how long the
// message lives after the call.
class C_TThreadReceiver final : public I_TMessageReceiver
{
public:
    void ReceiveMessage(S_TMessage* message) override
    {
        m_senders << message->m_senderId;
        // The GUI thread is the one the application object belongs to. The flag is overwritten by
        // each message, so it speaks for the latest one.
        m_onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    QList<quint64> m_senders;
    bool m_onGuiThread = false;
};

// Runs every case twice, the parameter choosing the transport: true for UDP, false for TCP. A case
// queues its input, lets one update read it in a second thread, and then checks what was done at
// once and what was left for the GUI thread.
class MediaClientReceive : public C_TMediaClientWorld, public ::testing::WithParamInterface<bool>
{
protected:
    bool Udp() const { return GetParam(); }
    // By UDP one datagram each; by TCP one stream, read whole by the next update.
    void Queue(const QByteArray& bytes)
    {
        // By TCP the bytes gather in m_tcpPending, so messages queued one after another arrive
        // without any boundary between them and the client has to find the frames itself.
        if (Udp())
            m_channel.QueueDatagram(bytes);
        else
            m_tcpPending += bytes;
    }
    void Queue(const S_TMessage& message) { Queue(S_TMessage::ToByte(&message)); }
    // One update in a thread of its own, as the connection runs it.
    void UpdateInAnotherThread()
    {
        // By UDP nothing is ever pending here, as the datagrams went into the channel when they
        // were queued.
        if (!m_tcpPending.isEmpty()) m_channel.Queue(m_tcpPending);
        m_tcpPending.clear();
        // The join makes everything the reader did visible to the checks that follow. The calling
        // thread handles no events while it waits, so work posted to the GUI thread is still
        // undone on return; the checks for "not yet" rest on that.
        std::thread reader([this] { m_client->UpdateFrame(true); });
        reader.join();
    }
    // A running total over the mixer's life, so cases compare it with a value taken beforehand.
    quint64 MixerPackets() const { return m_main->GetAudioManager()->GetMixer()->GetPacketCount(); }

    QByteArray m_tcpPending;
};

TEST_P(MediaClientReceive, LinkStatisticsFeedTheUpstreamFigures)
{
    MakeAudio();
    S_TRtcpStat stat;
    stat.m_fractionLost = 128;
    stat.m_jitter = 40;
    Queue(stat);
    UpdateInAnotherThread();
    // 128 of 255 is 50.196 percent, and halving it with a previous figure of zero gives 25.098.
    // The jitter of 40 becomes 20 in the same way.
    EXPECT_NEAR(Observer()->GetLossUp(), 25.098f, 1e-3);
    EXPECT_EQ(Observer()->GetJitterUp(), 20);
    EXPECT_EQ(m_client->GetFails(), 0u);  // UDP not used yet
}

TEST_P(MediaClientReceive, AServerLimitReachesTheBandwidthManagerOnTheGuiThread)
{
    MakeAudio();
    m_bandwidth->SetBypassRegulation(false);
    S_TLimitBPEmiter limit;
    limit.m_senderId = 1;
    // A target of -1 is the value that makes the manager log the exclusion from receiving audio.
    limit.m_targetBP = -1;
    Queue(limit);
    UpdateInAnotherThread();
    // The reader has finished by now, so a missing line shows that the limit was handed to the GUI
    // thread and not applied in the reader. The wait after it lets the posted work run.
    EXPECT_FALSE(LoggedStart(QStringLiteral("SIGNIFICANT Exclude by server for receiving audio")));
    ASSERT_TRUE(WaitFor([&] { return LoggedStart(QStringLiteral("SIGNIFICANT Exclude by server for receiving audio")); }));

    // Values the manager refuses are refused there, NaN and infinity each with its warning;
    // neither changes the audio maximum.
    const quint32 maximum = Observer()->GetMaxBitrate();
    // Each value gets an update of its own. The maximum was read after the exclusion had taken
    // effect, so the comparison at the end sees nothing but what these two values do.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        limit.m_targetBP = bad;
        Queue(limit);
        UpdateInAnotherThread();
    }
    for (const char* text : {"nan", "inf"}) {
        const QString invalid =
            QStringLiteral("WARNING C_TBandwitdthManager::ReceiveServerLimitRate() invalid limit ") + QLatin1String(text);
        ASSERT_TRUE(WaitFor([&] { return Logged(invalid); })) << text;
        // Runs whatever is still posted before the lines are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_log.count(invalid), 1) << text;
    }
    EXPECT_EQ(Observer()->GetMaxBitrate(), maximum);
}

TEST_P(MediaClientReceive, ADummyIsLoggedAndAnUnknownMessageGoesToTheEmitterOnTheGuiThread)
{
    MakeAudio();
    C_TThreadReceiver receiver;
    I_TMessageEmitter::Get()->Subscribe(&receiver, S_TDispatchMessage::kType);
    S_TDummy dummy;
    Queue(dummy);
    S_TDispatchMessage dispatch;
    dispatch.m_senderId = 9;
    Queue(dispatch);
    UpdateInAnotherThread();
    // The dummy is logged by the reader itself, so its line is there before any posted work has
    // run, while the subscriber next to it has still received nothing.
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 RECEIVE MEDIA FAKE MSG")));
    EXPECT_TRUE(receiver.m_senders.isEmpty());
    EXPECT_TRUE(WaitFor([&] { return receiver.m_senders == QList<quint64>{9}; }));
    EXPECT_TRUE(receiver.m_onGuiThread);
    // The receiver is a local, so the emitter must let go of it before the function returns. The
    // checks above are all EXPECT, which carry on after a failure, so this line is reached in that
    // case too.
    I_TMessageEmitter::Get()->Unsubscribe(&receiver);
}

TEST_P(MediaClientReceive, VideoStreamsStartAndEndAtTheProviderOnTheGuiThread)
{
    MakeVideo();
    S_TVideoStream start;
    start.m_resID = 5;
    start.m_width = 640;
    start.m_height = 480;
    start.m_codec = 2;
    start.m_start = true;
    S_TVideoStream end = start;
    end.m_start = false;
    // An end for a stream that was never started. It is queued last and so also marks the end of
    // the work: once the removal of 77 is traced, the start and the end of stream 5 should be in
    // the trace as well.
    S_TVideoStream unknownEnd = end;
    unknownEnd.m_resID = 77;
    Queue(start);
    Queue(end);
    Queue(unknownEnd);
    UpdateInAnotherThread();
    ASSERT_TRUE(WaitFor([&] { return TraceCount(QStringLiteral("C_TResourceStreamVideoProvider::RemoveResource(77)")) == 1; }));
    const QStringList trace = TestSupport::Trace();
    // The provider is given codec, resource id, width and height in that order, hence 2,5,640,480.
    const int started = trace.indexOf(QStringLiteral("C_TResourceStreamVideoProvider::NewVideoStream(2,5,640,480)"));
    const int ended = trace.indexOf(QStringLiteral("C_TResourceStreamVideoProvider::RemoveResource(5)"));
    // indexOf gives -1 for a missing entry. With the start known to be present, a missing end also
    // fails the order check below, as -1 is not greater than a valid index.
    ASSERT_GE(started, 0);
    EXPECT_GT(ended, started);
    EXPECT_FALSE(LoggedStart(QStringLiteral("ERROR C_TResourceStreamVideoProvider")));
    // Adds the lines not yet taken, so that the scan covers what was logged during the wait too.
    m_log << TestLogLines::TakeLevelAndText();
    for (const QString& line : m_log) EXPECT_FALSE(line.contains(QStringLiteral("off the GUI thread"))) << line.toStdString();
}

// Separates what the reader does at once from what it posts: the two acks are counted as soon as
// the update returns, but the user id changes only after the GUI thread has handled the handshake.
TEST_P(MediaClientReceive, TheHandshakeIsHandledOnTheGuiThreadAndTheAckOnlyCounts)
{
    MakeAudio();
    S_TServerConnect connect;
    connect.m_senderId = 0x77;
    connect.m_error_id = 0;
    Queue(connect);
    S_TUdpAck ack;
    Queue(ack);
    Queue(ack);
    S_TRtt answer;  // an answer to no probe of ours changes nothing
    answer.m_ack = true;
    Queue(answer);
    UpdateInAnotherThread();
    EXPECT_EQ(m_client->GetUdpAcks(), 2u);
    EXPECT_TRUE(m_client->IsUdpAcknowledged());
    EXPECT_EQ(m_channel.GetUserID(), kUserId);  // not yet: the handler runs on the GUI thread
    ASSERT_TRUE(WaitFor([&] { return m_channel.GetUserID() == 0x77; }));
    EXPECT_EQ(m_channel.GetStatusValue(), 6);
}

TEST_P(MediaClientReceive, SoundIsMarkedCountedAndMixedAndReportedAfterMoreThan2000ms)
{
    MakeAudio();
    const quint64 before = MixerPackets();
    quint32 counter = 0;
    // Sequence 11 is left out as the one lost packet. The counter goes up only for packets that
    // are queued, so it ends at 19 while the sequence ends at 20.
    for (int s = 1; s <= 20; ++s)
        if (s != 11) Queue(SoundBytes(0x2c3d, quint16(s), 0x2c3d, ++counter));
    UpdateInAnotherThread();
    EXPECT_EQ(MixerPackets() - before, 19u);
    EXPECT_EQ(TraceCount(QStringLiteral("C_TRoom::MarkSpeaker(2c3d)")), 19);
    ASSERT_NE(m_client->GetStatistics()->GetStream(0x2c3d), nullptr);
    // The clock has not moved, so no report is due although the stream already has its statistics.
    EXPECT_TRUE(SentOfType(S_TRtcpStat::kType).isEmpty());

    // The period has to be exceeded, not just reached, hence 2001. The next update reads no new
    // sound; the elapsed time alone brings the report.
    m_clock->Advance(2001);
    UpdateInAnotherThread();
    const auto reports = SentOfType(S_TRtcpStat::kType);
    ASSERT_EQ(reports.size(), 1);
    const auto* report = static_cast<const S_TRtcpStat*>(reports[0]);
    EXPECT_EQ(report->m_senderId, 0x2c3du);
    // One packet of the 20 expected is missing. A twentieth of the byte's range is a little over
    // 12 and is cut down to 12; as a share of 255 that is the 4.70588 percent used below.
    EXPECT_EQ(report->m_fractionLost, 12);
    EXPECT_EQ(report->m_cumulative_lost, 1u);
    EXPECT_EQ(report->m_highestCounter, 19u);
    // The observer halves with the previous report, of which there was none.
    EXPECT_NEAR(Observer()->GetLossDown(), 4.70588f / 2.0f, 1e-4);
}

// The sources have counters 3 and 8, yet both reports carry 8: the highest counter belongs to the
// client as a whole, while the loss figures and the sender id belong to a source. The order of the
// two reports is left open.
TEST_P(MediaClientReceive, TwoSourcesGiveTwoReportsPerPeriodWithTheSameHighestCounter)
{
    MakeAudio();
    Queue(SoundBytes(1, 1, 0x11, 3));
    Queue(SoundBytes(2, 1, 0x22, 8));
    UpdateInAnotherThread();
    m_clock->Advance(2001);
    UpdateInAnotherThread();
    const auto reports = SentOfType(S_TRtcpStat::kType);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(static_cast<const S_TRtcpStat*>(reports[0])->m_highestCounter, 8u);
    EXPECT_EQ(static_cast<const S_TRtcpStat*>(reports[1])->m_highestCounter, 8u);
    EXPECT_NE(reports[0]->m_senderId, reports[1]->m_senderId);
}

TEST_P(MediaClientReceive, ShortMediaHeadersAreDroppedButTheSpeakerIsMarked)
{
    MakeAudio();
    const quint64 before = MixerPackets();
    // The last argument cuts the media header to 15 bytes. Marking the speaker needs nothing from
    // that header, so it still happens, whereas the statistics and the mixer must not see the
    // packet.
    Queue(SoundBytes(0x2c3d, 1, 0x2c3d, 1, 100, 15));
    UpdateInAnotherThread();
    EXPECT_EQ(MixerPackets(), before);
    EXPECT_EQ(m_client->GetStatistics()->GetStreamCount(), 0);
    EXPECT_EQ(TraceCount(QStringLiteral("C_TRoom::MarkSpeaker(2c3d)")), 1);
}

TEST_P(MediaClientReceive, VideoPacketsAreCountedInTheReaderAndRenderedOnTheGuiThread)
{
    MakeVideo();
    C_TRecordingRenderer renderer;
    m_client->GetSink()->SetRenderer(&renderer);
    S_TVideo video(4, VideoHeader(1, 0x99, 101, 2), QByteArray(30, 'v'), 3);
    Queue(video.m_message);
    // Its header is cut to 19 bytes, so it must be neither counted nor rendered. It has 4 as its
    // last argument where the good packet has 3, so the codec check below also tells which of them
    // came through.
    S_TVideo shortVideo(4, VideoHeader(2, 0x99, 101, 2, 19), QByteArray(30, 'v'), 4);
    Queue(shortVideo.m_message);
    UpdateInAnotherThread();
    // Checked before any event is handled, which shows that the counting is done in the reader and
    // does not wait for rendering.
    EXPECT_EQ(m_client->GetStatistics()->GetStream(0x99)->GetReceived(), 1u);
    ASSERT_TRUE(WaitFor([&] { return renderer.Count() == 1; }));
    const auto packet = renderer.Packets()[0];
    EXPECT_TRUE(packet.m_onGuiThread);
    EXPECT_EQ(packet.m_header.m_rotation, 180);
    EXPECT_EQ(packet.m_header.m_codec, 3);
    EXPECT_EQ(packet.m_payload, QByteArray(30, 'v'));
    EXPECT_EQ(TraceCount(QStringLiteral("C_TRoom::MarkSpeaker(4)")), 0);  // only sound marks
    // The renderer is a local and goes before the fixture's client does, so the sink must not keep
    // a pointer to it.
    m_client->GetSink()->SetRenderer(nullptr);
}

// The names replace the plain indices, so a failure shows which transport it came from.
INSTANTIATE_TEST_SUITE_P(ByUdpAndTcp, MediaClientReceive, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Udp" : "Tcp"; });

class MediaClientSpeaking : public C_TMediaClientWorld
{
};

TEST_F(MediaClientSpeaking, StaleMarksAreClearedAtMostOncePerSecondInSendSteps)
{
    MakeAudio();
    const QString clear = QStringLiteral("C_TRoom::ClearStaleSpeakers");
    m_client->UpdateFrame(true);
    // Lands exactly on the limit. The interval has to be exceeded, so this send step clears
    // nothing.
    m_clock->Advance(1000);
    m_client->UpdateFrame(true);
    EXPECT_EQ(TraceCount(clear), 0) << "not at 1000 ms";
    m_clock->Advance(1);
    // 1001 ms have passed, but this is no send step. The clearing is not lost: the next send step
    // does it although the clock has not moved again.
    m_client->UpdateFrame(false);
    EXPECT_EQ(TraceCount(clear), 0) << "not outside a send step";
    m_client->UpdateFrame(true);
    EXPECT_EQ(TraceCount(clear), 1);
    // Clearing starts the interval anew, so a second send step at the same time adds nothing.
    m_client->UpdateFrame(true);
    EXPECT_EQ(TraceCount(clear), 1);
    m_clock->Advance(1001);
    m_client->UpdateFrame(true);
    EXPECT_EQ(TraceCount(clear), 2);

    // The video channel marks and clears nothing.
    m_client.reset();
    MakeVideo();
    // Far beyond the interval, so an audio client would clear here; the count staying at 2 is due
    // to the channel and not to the time.
    m_clock->Advance(5000);
    m_client->UpdateFrame(true);
    EXPECT_EQ(TraceCount(clear), 2);
}

// ---- bad input -----------------------------------------------------------------------------

class MediaClientBadInput : public C_TMediaClientWorld
{
protected:
    quint64 MixerPackets() const { return m_main->GetAudioManager()->GetMixer()->GetPacketCount(); }
};

TEST_F(MediaClientBadInput, EachBadDatagramIsDroppedAloneAndTheGoodOnesAroundItAreRead)
{
    MakeAudio();
    const QByteArray good = SoundBytes(0x2c3d, 1, 0x2c3d, 1);
    QByteArray wrongConstant = good;
    // XOR with a nonzero value is sure to change the byte, whatever it held, so the frame really
    // is wrong. The end marker is spoiled in the same way.
    wrongConstant[8] = char(wrongConstant[8] ^ 0x5a);
    QByteArray wrongEnd = good;
    wrongEnd[wrongEnd.size() - 1] = char(wrongEnd[wrongEnd.size() - 1] ^ 0x5a);
    // A datagram counts as a whole. "A frame and a half" delivers 0 even though its first frame is
    // complete, while three complete frames in one datagram deliver all 3.
    const struct {
        const char* name;
        QByteArray datagram;
        int delivered;  // sound buffers the datagram itself delivers
    } cases[] = {
        {"garbage", QByteArray("\x01\x02garbage bytes that are no frame at all", 39), 0},
        {"a wrong protocol constant", wrongConstant, 0},
        {"a wrong end marker", wrongEnd, 0},
        {"shorter than its frame", good.left(good.size() - 3), 0},
        {"longer than its frame", good + QByteArray("tail"), 0},
        {"a frame and a half", good + good.left(30), 0},
        {"several frames", good + SoundBytes(0x2c3d, 2, 0x2c3d, 2) + SoundBytes(0x2c3d, 3, 0x2c3d, 3), 3},
        {"empty", QByteArray(), 0},
        {"a lone byte", QByteArray(1, '\x7f'), 0},
    };
    // Starts well above the sequences 1 to 3 used in the cases and moves on by two each round, so
    // the surrounding good packets do not repeat them.
    quint16 sequence = 100;
    for (const auto& c : cases) {
        const quint64 before = MixerPackets();
        m_channel.QueueDatagram(SoundBytes(0x2c3d, sequence, 0x2c3d, sequence));
        m_channel.QueueDatagram(c.datagram);
        m_channel.QueueDatagram(SoundBytes(0x2c3d, quint16(sequence + 1), 0x2c3d, sequence));
        sequence = quint16(sequence + 2);
        ASSERT_TRUE(m_client->UpdateFrame(true)) << c.name;
        // The good datagrams before and after give 2, and the one under test adds its own share;
        // "several frames" therefore comes to 5.
        EXPECT_EQ(MixerPackets() - before, quint64(2 + c.delivered)) << c.name;
        // One update must empty the queue. Stopping at the bad datagram would leave the good one
        // behind it for later.
        EXPECT_TRUE(m_channel.m_datagrams.isEmpty()) << c.name;
    }
    EXPECT_TRUE(LoggedStart(QStringLiteral("WARNING C_TRTPSequencerClientaudio::UpdateFrame() > UDP datagram of ")));
}

TEST_F(MediaClientBadInput, OverTcpABadFrameEndsThatReadingAndLaterFramesGetThrough)
{
    MakeAudio();
    const quint64 before = MixerPackets();
    // A stream has no datagram boundary to start again from, so the rubbish has to be thrown away
    // with that reading. If it stayed in the buffer, it would stand in front of the good frame
    // queued next.
    m_channel.Queue(QByteArray("\x01\x02garbage bytes that are no frame at all", 39));
    m_client->UpdateFrame(true);
    m_channel.Queue(SoundBytes(0x2c3d, 1, 0x2c3d, 1));
    m_client->UpdateFrame(true);
    EXPECT_EQ(MixerPackets() - before, 1u);
    // A frame in two pieces waits for its second piece.
    const QByteArray frame = SoundBytes(0x2c3d, 2, 0x2c3d, 2);
    // The first 25 bytes are a valid beginning, so they must be kept and not treated as rubbish.
    // The count stays at 1 until the rest arrives and then goes to 2.
    m_channel.Queue(frame.left(25));
    m_client->UpdateFrame(true);
    EXPECT_EQ(MixerPackets() - before, 1u);
    m_channel.Queue(frame.mid(25));
    m_client->UpdateFrame(true);
    EXPECT_EQ(MixerPackets() - before, 2u);
}

// Captured datagrams of a session, mutated with a fixed seed: bit flips, truncations and
// splices. Nothing crashes, nothing piles up, and the intact datagrams are all delivered.
TEST_F(MediaClientBadInput, MutatedDatagramsNeverCrashPileUpOrHideTheIntactOnes)
{
    MakeAudio();
    QList<QByteArray> captured;
    for (int i = 1; i <= 40; ++i) captured << SoundBytes(0x2c3d, quint16(i), 0x2c3d, quint32(i), 20 + i);
    S_TRtcpStat stat;
    stat.m_fractionLost = 3;
    captured << S_TMessage::ToByte(&stat);
    const S_TDummy dummy;
    captured << S_TMessage::ToByte(&dummy);
    S_TUdpAck ack;
    captured << S_TMessage::ToByte(&ack);
    S_TLimitBPEmiter limit;
    limit.m_senderId = 2;
    limit.m_targetBP = 12000;
    captured << S_TMessage::ToByte(&limit);

    // The fixed seed gives the same mutations in every run, so a failure can be repeated.
    QRandomGenerator random(20261217);
    quint64 intactSounds = 0;
    const quint64 before = MixerPackets();
    for (int round = 0; round < 3000; ++round) {
        const QByteArray& source = captured[random.bounded(captured.size())];
        QByteArray datagram = source;
        switch (random.bounded(4)) {
        case 0: {  // bit flips
            const int flips = 1 + random.bounded(4);
            for (int f = 0; f < flips && !datagram.isEmpty(); ++f) {
                const int at = random.bounded(datagram.size());
                datagram[at] = char(datagram[at] ^ (1 << random.bounded(8)));
            }
            break;
        }
        case 1:  // truncation
            // bounded(n) stays below n, so at least one byte is always cut off, and the result may
            // be empty.
            datagram.truncate(random.bounded(datagram.size()));
            break;
        case 2: {  // splice with another capture
            const QByteArray& other = captured[random.bounded(captured.size())];
            // The first part may be anything from nothing to the whole datagram, and the second
            // has at least one byte. Two whole frames can therefore meet here and form a valid
            // datagram.
            datagram = datagram.left(random.bounded(datagram.size() + 1)) + other.mid(random.bounded(other.size()));
            break;
        }
        default: {  // intact
            S_TMessage* probe = nullptr;
            QByteArray copy = source;
            // Parses a copy, so that the captured bytes stay as they are, and counts the datagram
            // only if it is a complete sound message. The other captured kinds never reach the
            // mixer and would spoil the sum.
            if (S_TMessage::ReadFromByte(copy, probe, nullptr) == S_TMessage::kReadLast && probe
                && probe->GetType() == S_TSoundBuffer::kType)
                ++intactSounds;
            delete probe;
            break;
        }
        }
        m_channel.QueueDatagram(datagram);
        // Updates after every 50 datagrams, so good and bad ones are mixed within a single
        // reading. As 3000 is a multiple of 50, the update after the loop finds an empty queue.
        if (round % 50 == 49) {
            ASSERT_TRUE(m_client->UpdateFrame(true));
            ASSERT_TRUE(m_channel.m_datagrams.isEmpty());
        }
    }
    ASSERT_TRUE(m_client->UpdateFrame(true));
    // Guards against a check that passes on next to nothing. About a quarter of the rounds are
    // intact and 40 of the 44 captures are sounds, so some 680 are to be expected.
    EXPECT_GT(intactSounds, 100u);
    // At least, not exactly: a flip in the sound data can leave a readable frame, two flips can
    // cancel out, and a splice can be valid.
    EXPECT_GE(MixerPackets() - before, intactSounds);
    // A changed source id can open a stream of its own, so the number may grow, but not beyond the
    // number of datagrams.
    EXPECT_LE(m_client->GetStatistics()->GetStreamCount(), 3000);
    // Still reading: a good datagram after all that is delivered.
    const quint64 settled = MixerPackets();
    m_channel.QueueDatagram(SoundBytes(0x2c3d, 500, 0x2c3d, 500));
    ASSERT_TRUE(m_client->UpdateFrame(true));
    EXPECT_EQ(MixerPackets() - settled, 1u);
    QCoreApplication::processEvents();  // the posted copies run and go
}

TEST_F(MediaClientBadInput, MutatedTcpBytesNeverCrashAndTheBufferStaysBounded)
{
    MakeAudio();
    QRandomGenerator random(4242);
    for (int round = 0; round < 2000; ++round) {
        // Even with no sound data the frame has its headers, so the chunk is not empty and the
        // calls of bounded below have a valid range.
        QByteArray chunk = SoundBytes(0x2c3d, quint16(round), 0x2c3d, quint32(round), random.bounded(200));
        switch (random.bounded(3)) {
        case 0: chunk[random.bounded(chunk.size())] = char(random.bounded(256)); break;
        // The next chunk follows directly on the cut one, so its bytes can be taken for the
        // missing rest. That is why no number of delivered packets is expected here, only a
        // bounded buffer.
        case 1: chunk.truncate(random.bounded(chunk.size())); break;
        default: break;
        }
        m_channel.Queue(chunk);
        ASSERT_TRUE(m_client->UpdateFrame(true));
        // Checked after every update, so growth shows in the round where it begins. One frame of
        // the largest size is the most that may wait for its rest.
        EXPECT_LE(m_client->GetTcpBufferedBytes(), int(S_TMessage::kMaxFrameSize)) << round;
    }
    QCoreApplication::processEvents();
}

}  // namespace
