// The media client's paths: TCP before the server confirms UDP, one datagram per media
// message after, the switches back to TCP, the TCP thinning and the UDP send failures.
#include "c_tbandwitdthmanagerprobe.h"
#include "c_tmediaclientworld.h"

#include "c_tnetworkobserver.h"
#include "s_trtcpstat.h"
#include "s_tudpkeepalive.h"

#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {

using namespace MediaBuffers;

// The tests watch both ways out of the client: m_channel.m_sent records what went by TCP, and
// ServerDatagrams() and ServerSilent() show what reached the server by UDP. The helpers build the
// sounds to send and queue the server's reports, which the client takes in when a test calls
// UpdateFrame().
class MediaClientPaths : public C_TMediaClientWorld
{
protected:
    // A sound buffer from the local engine; the test keeps it alive while it is sent.
    std::unique_ptr<S_TSound> Sound(quint32 counter = 77, int payload = 100)
    {
        // The default counter of 77 stands for the engine's own number. A test that finds another
        // value at the server knows that the client replaced it.
        return std::make_unique<S_TSound>(0, AudioHeader(1, 0x1a2b), QByteArray(payload, 's'), counter);
    }
    // A sound buffer whose frame has exactly that many bytes.
    std::unique_ptr<S_TSound> SoundOfFrameSize(int frameSize)
    {
        // Measures the frame of an empty sound and fills the rest with payload. This relies on one
        // payload byte adding one frame byte, and the size asked for must not be below that of the
        // empty frame.
        const int empty = S_TMessage::ToByte(&Sound(0, 0)->m_message).size();
        return Sound(0, frameSize - empty);
    }
    void QueueReport(quint8 fraction, quint32 highestCounter, quint32 jitter = 0)
    {
        // A fraction of 255 is total loss. The highest counter is what the client subtracts from
        // its send sequence to get the lag.
        S_TRtcpStat stat;
        stat.m_fractionLost = fraction;
        stat.m_highestCounter = highestCounter;
        stat.m_jitter = jitter;
        m_channel.QueueDatagram(stat);
    }
    // Shared ending of the switch tests, called after the send that made the switch. TCP mode must
    // hold in the client and in the network state, for a sound as well as for a keep-alive.
    void ExpectTcpFromNowOn()
    {
        EXPECT_TRUE(m_client->IsTcpMode());
        EXPECT_TRUE(m_main->GetNetworkState()->IsUdpDisabled());
        m_channel.ClearSent();
        // Takes the datagrams of earlier sends off the server first, so that the silence checked
        // below concerns the sound and the keep-alive sent here.
        ServerDatagrams(0);
        auto sound = Sound(5);
        EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
        EXPECT_EQ(SentOfType(S_TSoundBuffer::kType).size(), 1);
        m_client->sendUdpKeepAlive();
        EXPECT_TRUE(ServerSilent());
    }
};

TEST_F(MediaClientPaths, MediaGoByTcpWithTheEnginesCounterUntilTheServerAcknowledgesUdp)
{
    MakeAudio();
    EXPECT_EQ(m_client->GetClassName(), QStringLiteral("C_TRTPSequencerClientaudio"));
    EXPECT_EQ(m_channel.GetSequencer(), m_client.get());
    ASSERT_NE(m_client->GetKeepAliveTimer(), nullptr);
    EXPECT_TRUE(m_client->GetKeepAliveTimer()->isActive());
    EXPECT_EQ(m_client->GetKeepAliveTimer()->interval(), 5000);

    auto sound = Sound(77);
    EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
    const auto sent = SentOfType(S_TSoundBuffer::kType);
    ASSERT_EQ(sent.size(), 1);
    // By TCP the engine's counter passes through unchanged; the client's own numbering applies to
    // datagrams.
    EXPECT_EQ(static_cast<const S_TSoundBuffer*>(sent[0])->m_counter, 77u);
    EXPECT_TRUE(ServerSilent());
    EXPECT_FALSE(m_client->IsUdpUsed());

    // Other types go by TCP in every state.
    S_TRtcpStat stat;
    EXPECT_TRUE(m_client->TSendMessage(&stat));
    EXPECT_EQ(SentOfType(S_TRtcpStat::kType).size(), 1);
}

TEST_F(MediaClientPaths, TheKeepAliveIsOne31ByteDatagramWithTheUserAndChannel0sSession)
{
    MakeAudio();
    // The keep-alive goes out by UDP although the server has not acknowledged UDP yet, while media
    // in that state still take TCP.
    m_client->sendUdpKeepAlive();
    const auto datagrams = ServerDatagrams(1);
    ASSERT_EQ(datagrams.size(), 1);
    EXPECT_EQ(datagrams[0].size(), 31);
    auto message = Parse(datagrams[0]);
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->GetType(), S_TUdpKeepAlive::kType);
    EXPECT_EQ(message->m_senderId, kUserId);
    EXPECT_EQ(static_cast<S_TUdpKeepAlive*>(message.get())->m_sessionId, kSessionId);
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
}

TEST_F(MediaClientPaths, AfterTheAckEachMediaMessageIsOneDatagramNumberedFromZero)
{
    MakeAudio();
    Acknowledge();
    for (int i = 0; i < 3; ++i) {
        // Each sound carries 77, yet the server must see 0, 1 and 2: the client writes its own
        // send sequence into the datagram. It also fills in the user id, as the sound was made
        // with sender 0.
        auto sound = Sound(77);
        EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
    }
    const auto datagrams = ServerDatagrams(3);
    ASSERT_EQ(datagrams.size(), 3);
    for (quint32 i = 0; i < 3; ++i) {
        auto message = Parse(datagrams[int(i)]);
        ASSERT_NE(message, nullptr);
        ASSERT_EQ(message->GetType(), S_TSoundBuffer::kType);
        EXPECT_EQ(static_cast<S_TSoundBuffer*>(message.get())->m_counter, i);
        EXPECT_EQ(message->m_senderId, kUserId);
    }
    EXPECT_TRUE(SentOfType(S_TSoundBuffer::kType).isEmpty());
    EXPECT_TRUE(m_client->IsUdpUsed());
    EXPECT_EQ(m_client->GetDatagramsSent(), 3u);

    // Alone in the session: dropped, reported as sent.
    SetUsers(1);
    auto sound = Sound(77);
    EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
    EXPECT_TRUE(ServerSilent());
    EXPECT_TRUE(SentOfType(S_TSoundBuffer::kType).isEmpty());
    // The dropped sound uses up no number. If it did, the next datagram would leave a gap that
    // looks like loss to the receiver.
    EXPECT_EQ(m_client->GetSendSequence(), 3u);
}

TEST_F(MediaClientPaths, TheProbeCountsEachDatagramWithFiftyTwoBytesPer1468BytePacket)
{
    MakeAudio();
    Acknowledge();
    const quint64 before = m_rtt.GetUdpBytes();
    auto exact = SoundOfFrameSize(1468);
    // Confirms that the helper hit the size, since one byte more or less would change the figures
    // below.
    ASSERT_EQ(S_TMessage::ToByte(&exact->m_message).size(), 1468);
    ASSERT_TRUE(m_client->TSendMessage(&exact->m_message));
    // A frame of 1468 bytes fits one packet: 1468 + 52 = 1520.
    EXPECT_EQ(m_rtt.GetUdpBytes() - before, 1520u);
    auto over = SoundOfFrameSize(1469);
    ASSERT_TRUE(m_client->TSendMessage(&over->m_message));
    // One more byte needs a second packet and with it another 52 bytes: 1469 + 2 * 52 = 1573. The
    // difference from the starting value now holds both datagrams.
    EXPECT_EQ(m_rtt.GetUdpBytes() - before, 1520u + 1573u);
    EXPECT_EQ(m_rtt.GetUdpDatagrams(), 2u);
    EXPECT_EQ(C_TRTPSequencerClient::UdpWireSize(2936), 2936u + 3u * 52u);
}

TEST_F(MediaClientPaths, FiveLaggingReportsSwitchToTcpAtTheNextSend)
{
    MakeAudio();
    Acknowledge();
    // 252 sends bring the send sequence to 252, high enough for reports to fall on either side of
    // the audio threshold of 250.
    for (int i = 0; i < 252; ++i) {
        auto sound = Sound();
        ASSERT_TRUE(m_client->TSendMessage(&sound->m_message));
    }
    ASSERT_EQ(m_client->GetSendSequence(), 252u);
    // The lag must exceed the threshold: 252 - 2 = 250 is still accepted, 252 - 1 = 251 counts as
    // a fail.
    QueueReport(0, 2);  // 250 behind: not lagging
    for (int i = 0; i < 5; ++i) QueueReport(0, 1);  // 251 behind
    ASSERT_TRUE(m_client->UpdateFrame(true));
    EXPECT_EQ(m_client->GetFails(), 5u);
    // Reading the reports just counts the fails. The decision to switch is taken in the next
    // TSendMessage(), so the mode is still UDP here.
    EXPECT_FALSE(m_client->IsTcpMode());

    auto sound = Sound();
    // The send that makes the switch still returns true, so the caller notices nothing.
    EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
    EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT C_TRTPSequencerClient::TSendMessage() audio too many fails switch to TCP ")));
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("TCP_SWITCH")), QStringLiteral("audio udp failing"));
    ExpectTcpFromNowOn();
}

TEST_F(MediaClientPaths, AReportAheadOfTheSendSequenceCountsAsLaggingInThirtyTwoBits)
{
    MakeAudio();
    Acknowledge();
    auto sound = Sound();
    ASSERT_TRUE(m_client->TSendMessage(&sound->m_message));
    QueueReport(0, 5);  // 1 - 5 wraps to a lag of 2^32 - 4
    ASSERT_TRUE(m_client->UpdateFrame(true));
    // A signed difference would be -4 and pass as no lag; unsigned, it lies far above the
    // threshold.
    EXPECT_EQ(m_client->GetFails(), 1u);
}

TEST_F(MediaClientPaths, ReportsOfHeavyLossSwitchToTcpAndRestartTheRoundTripFilter)
{
    MakeAudio();
    Acknowledge();
    // A round trip far from the value after a restart, so that the check for 409 below can tell
    // that the filter really started again.
    Observer()->SetRtt(800);
    // Nothing has been sent and the reports say 0, so the lag is 0 and no fail is counted. The
    // switch can then come from the loss alone, once the average is above 15.
    for (int i = 0; i < 3; ++i) QueueReport(255, 0);
    ASSERT_TRUE(m_client->UpdateFrame(true));
    EXPECT_GT(Observer()->GetLossUpAverage(), 15.0f);
    auto sound = Sound();
    EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
    EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT C_TRTPSequencerClient::TSendMessage() audio to much loss switch to TCP")));
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("TCP_SWITCH")), QStringLiteral("audio udp big loss"));
    EXPECT_EQ(Observer()->GetRtt(), 409);
    ExpectTcpFromNowOn();
}

TEST_F(MediaClientPaths, TheUsersTcpChoiceSwitchesAtTheNextSendOrFromTheStart)
{
    MakeAudio();
    Acknowledge();
    // The client is already running on UDP. It picks up the changed choice at its next send and
    // needs no call of its own.
    C_TBandwitdthManagerProbe::SetAudioOverTcp(*m_bandwidth, true);
    auto sound = Sound();
    EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
    EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT C_TRTPSequencerClient::TSendMessage() audio switch to TCP by user")));
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("TCP_SWITCH")), QStringLiteral("audio user changed"));
    ExpectTcpFromNowOn();

    // A client made with the choice set starts in TCP mode.
    m_client.reset();
    // The first client left UDP disabled in the network state, which outlives it. Without this
    // reset the check on IsUdpDisabled() below would pass whatever the new client did.
    m_main->GetNetworkState()->Reset();
    MakeAudio();
    EXPECT_TRUE(m_client->IsTcpMode());
    EXPECT_TRUE(m_main->GetNetworkState()->IsUdpDisabled());
    m_client->sendUdpKeepAlive();
    EXPECT_TRUE(ServerSilent());
}

// Thinning applies to TCP mode with a high round trip. The fixture sets both, then finds out which
// sends got through.
class MediaClientThinning : public MediaClientPaths
{
protected:
    // TCP mode at 50 messages per second and the round trip given.
    void Prepare(int rtt)
    {
        // The choice is set before the client is made, so the client starts in TCP mode and no
        // switch gets mixed into the test.
        C_TBandwitdthManagerProbe::SetAudioOverTcp(*m_bandwidth, true);
        MakeAudio();
        m_clock->Advance(1000);
        // 750 packets over 15000 ms give the 50 per second checked below. The length of the pause
        // in packets depends on this rate.
        Observer()->AddDataUp(1000, 750, 15000);
        Observer()->Update();
        ASSERT_EQ(static_cast<int>(Observer()->GetPacketRateUp()), 50);
        Observer()->SetRtt(rtt);
        // A failed ASSERT in a helper leaves just the helper; the calling test would go on with
        // the wrong round trip.
        ASSERT_EQ(Observer()->GetRtt(), rtt);
        m_channel.ClearSent();
        // Throws away the log lines of the setup, so the tests count just the warnings of their
        // own sends.
        TestSupport::TakeLogLines();
    }
    // Which of count sends reached the connection (1-based).
    QList<int> Delivered(int count)
    {
        QList<int> delivered;
        for (int i = 1; i <= count; ++i) {
            // TSendMessage() returns true for a dropped message as well, so the growth of the
            // channel's record is the sign of a delivery.
            const int before = m_channel.m_sent.size();
            auto sound = Sound(quint32(i));
            EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
            if (m_channel.m_sent.size() > before) delivered << i;
        }
        return delivered;
    }
};

TEST_F(MediaClientThinning, AboveTheDropThresholdOneInThreeIsDropped)
{
    Prepare(2800);
    // Sends 3, 6 and 9 are dropped, each with its own warning, hence the three log lines.
    EXPECT_EQ(Delivered(9), (QList<int>{1, 2, 4, 5, 7, 8}));
    const QString warning = QStringLiteral("WARNING C_TRTPSequencerClient > audio TCP Mode, high latency, skip 1/3 packets");
    m_log << TestLogLines::TakeLevelAndText();
    EXPECT_EQ(m_log.count(warning), 3);
}

TEST_F(MediaClientThinning, AboveTheStopThresholdAPauseThenOneInThreeUntilTheResetPeriod)
{
    Prepare(4000);
    // 300 sends are enough to go through the pause, the thinning, the reset of the skip count and
    // the start of a second pause.
    const QList<int> delivered = Delivered(300);
    // 26 paused (500 ms at 50 per second, plus the first), then every third dropped.
    ASSERT_FALSE(delivered.isEmpty());
    // Sends 1 to 26 fall in the pause: 500 ms at 50 per second is 25, and one more. The 27th is a
    // multiple of 3 and dropped too, so the 28th is the first to arrive.
    EXPECT_EQ(delivered.first(), 28);
    // The check ends at 250 because the skip count is reset some time after that, and the pattern
    // of one in three no longer holds.
    for (int i = 27; i <= 250; ++i) EXPECT_EQ(delivered.contains(i), i % 3 != 0) << i;
    const QString stop =
        QStringLiteral("WARNING C_TRTPSequencerClient > audio TCP Mode, high latency, stop sending 500 ms packets");
    m_log << TestLogLines::TakeLevelAndText();
    EXPECT_EQ(m_log.count(stop), 2);  // the pause starts again once the skip count is reset
}

TEST_F(MediaClientThinning, AtOrBelowTheDropThresholdNothingIsDropped)
{
    // 2500 is high but must leave all nine sends alone; with 2800 every third one was dropped.
    Prepare(2500);
    EXPECT_EQ(Delivered(9).size(), 9);
}

TEST_F(MediaClientPaths, OversizedDatagramsAreReportedSentTenTimesThenOnceAsAFailure)
{
    MakeAudio();
    Acknowledge();
    QList<bool> results;
    int size = 0;
    for (int i = 0; i < 12; ++i) {
        // 65500 bytes of payload plus the frame's own bytes exceed 65507, the most a UDP datagram
        // over IPv4 can carry (65535 less 20 and 8 bytes of headers). The system refuses it with
        // EMSGSIZE.
        auto sound = Sound(0, 65500);
        size = S_TMessage::ToByte(&sound->m_message).size();
        results << m_client->TSendMessage(&sound->m_message);
    }
    ASSERT_GT(size, 65507);
    QList<bool> expected;
    for (int i = 0; i < 10; ++i) expected << true;
    // The eleventh failure in a row is the one reported. The twelfth returns true again, as a new
    // run of tolerated failures begins with it.
    expected << false << true;
    EXPECT_EQ(results, expected);
    EXPECT_EQ(m_client->GetSendFailures(), 1u);
    EXPECT_EQ(m_client->GetDatagramsSent(), 0u);
    const QString line = QStringLiteral("ERROR C_TRTPSequencerClient::TSendMessage() audio UDP Socket send fails (1 try). Error 6 : ")
                         + QString::fromLocal8Bit(std::strerror(EMSGSIZE)) + QStringLiteral(" packet size : ")
                         + QString::number(size);
    m_log << TestLogLines::TakeLevelAndText();
    // All twelve attempts are logged, including the eleven that the caller saw as sent.
    EXPECT_EQ(m_log.count(line), 12);
    // The failure shows up as a loss of 15 in the observer, while the client stays in UDP mode.
    EXPECT_FLOAT_EQ(Observer()->GetLossUp(), 15.0f);
    // One attempt and one 15 ms pause each: too large is not retried.
    EXPECT_EQ(m_clock->SleepCount(), 12);
    EXPECT_FALSE(m_client->IsTcpMode());
}

TEST_F(MediaClientPaths, WithoutAUsableSocketMediaStayOnTcp)
{
    // Set before the client is made, so it never has a usable descriptor. The acknowledgement that
    // follows must not be enough to move media to UDP.
    m_channel.m_udpDescriptor = -1;
    MakeAudio();
    Acknowledge();
    auto sound = Sound(3);
    EXPECT_TRUE(m_client->TSendMessage(&sound->m_message));
    EXPECT_EQ(SentOfType(S_TSoundBuffer::kType).size(), 1);
    m_client->sendUdpKeepAlive();  // nothing to send it with; no error
}

TEST_F(MediaClientPaths, DetachStopsSendingAndTheKeepAliveAndUnregisters)
{
    MakeAudio();
    Acknowledge();
    m_client->Detach();
    EXPECT_EQ(m_channel.GetSequencer(), nullptr);
    EXPECT_FALSE(m_client->GetKeepAliveTimer()->isActive());
    auto sound = Sound();
    // After a detach the result is false, unlike the sends dropped for an empty session or a high
    // latency, which report true.
    EXPECT_FALSE(m_client->TSendMessage(&sound->m_message));
    EXPECT_FALSE(m_client->UpdateFrame(true));
    // The timer is stopped, but the slot can still be called directly and must then send nothing.
    m_client->sendUdpKeepAlive();
    EXPECT_TRUE(ServerSilent());
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
}

TEST_F(MediaClientPaths, AVideoClientHasItsOwnKindNameAndLagThreshold)
{
    MakeVideo();
    EXPECT_EQ(m_client->GetClassName(), QStringLiteral("C_TRTPSequencerClientvideo"));
    // A video client tolerates a lag of 75, against 250 for audio.
    EXPECT_EQ(m_client->GetLagThreshold(), 75u);
    Acknowledge();
    S_TVideo video(0, VideoHeader(1, 2), QByteArray(50, 'v'), 9);
    EXPECT_TRUE(m_client->TSendMessage(&video.m_message));
    const auto datagrams = ServerDatagrams(1);
    ASSERT_EQ(datagrams.size(), 1);
    auto message = Parse(datagrams[0]);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetType(), S_TVideoBuffer::kType);
    // The buffer was made with counter 9. The video client numbers its datagrams from 0 as the
    // audio client does.
    EXPECT_EQ(static_cast<S_TVideoBuffer*>(message.get())->m_counter, 0u);
}

}  // namespace
