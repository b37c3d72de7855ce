/*
 * Checks how the bandwidth manager adapts the audio and video send rates, and when it holds off
 * the webcam and microphone. The fixture builds the controller on a test clock, feeds loss,
 * round-trip and upload figures into the channel observers, and reads the outcome back from the
 * log, the call trace, the GUI messages and the audio manager's signals. Some tests call Regulate,
 * DecreaseRates or IncreaseRates directly, where no time has to pass. Others go through Update,
 * which regulates only while a table runs and once the clock has moved past a period. Log, trace
 * and GUI calls pile up across steps, so a test clears them just before the step it judges.
 */
#include "taudioengine.h"
#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbandwitdthmanagerprobe.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tprocotolservermanager.h"
#include "c_trecordingadmingui.h"
#include "c_tserversmanagerprobe.h"
#include "c_tsingleton.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "testsupport.h"
#include "tguimessagecodes.h"
#include "tcontrollerreset.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <vector>

namespace {
// A monotonic time far from 0, as the clock of a machine that has run for a while.
constexpr qint64 kRegulationStart = 5000000;
constexpr int kAudio = C_TBandwitdthManager::kAudio;
constexpr int kVideo = C_TBandwitdthManager::kVideo;

// Both texts end in a space that belongs to the logged line. They are compared with whole list
// entries, so dropping the space would make the counts 0.
const QString kLossLine = QStringLiteral("== BITRATE == Loss increase ");
const QString kRttLine = QStringLiteral("== BITRATE == RTT increase ");

// The texts of the LOG1 lines logged since the last call.
QStringList RegulationLog()
{
    // The lazy prefix skips whatever stands before the first tag in angle brackets. Capture 1 is
    // the level and capture 2 the text without its closing CR LF, so tests can compare texts
    // exactly. Taking the lines also empties the log, which is why tests call this once and ignore
    // the result before the step they check.
    static const QRegularExpression format(QStringLiteral("^.*? <([A-Z0-9]+)> (.*)\\r\\n$"));
    QStringList out;
    for (const QString& line : TestSupport::TakeLogLines()) {
        const QRegularExpressionMatch match = format.match(line);
        if (match.hasMatch() && match.captured(1) == QLatin1String("LOG1")) out << match.captured(2);
    }
    return out;
}

// The badness a DecreaseRates line gives, 0 when none was logged.
int BadnessIn(const QStringList& lines)
{
    // Only the first matching line counts. A result of 0 therefore means that no decrease was
    // logged, which the tables use as "this period was not bad".
    static const QRegularExpression decrease(
        QStringLiteral("^DecreaseRates badness is (\\d+) - \\(0 is Ok 5 is really bad\\)$"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = decrease.match(line);
        if (match.hasMatch()) return match.captured(1).toInt();
    }
    return 0;
}

// The trace entries of the stand-ins the webcam shutdown and restart call.
QStringList WebcamTrace()
{
    // Keeps the order of the calls, so a comparison also checks the sequence of a shutdown or
    // restart. Reading does not empty the trace: entries stay until TraceClear, and a later check
    // sees the earlier ones too.
    QStringList out;
    for (const QString& entry : TestSupport::Trace())
        if (entry.startsWith(QLatin1String("C_TRoom::SendVideoReceive")) ||
            entry.startsWith(QLatin1String("C_TVideoCaptureDevice::StopCapture")) ||
            entry.startsWith(QLatin1String("C_TNoluBE::LogInfo(WEBCAM_SHUTDOWN")) ||
            entry.startsWith(QLatin1String("C_TMain::EnableWebcam")))
            out << entry;
    return out;
}

// The controller with its managers, a recording window, and the bandwidth manager with audio
// 40..80 kbps (5000..10000 bytes per second, target 7500) and the default webcam range
// 80..160 kbps (10000..20000, target 15000).
class BandwitdthRegulation : public ::testing::Test
{
protected:
    // The clock is moved before the controller is created, so the managers start at the late time
    // and not at 0. The configured range takes effect with ApplyKbps: 40 kbps is 40000 / 8 = 5000
    // bytes per second. Log, trace and GUI calls are emptied at the end, so that a test does not
    // see traces of the setup.
    BandwitdthRegulation()
    {
        TestSupport::MarkHome();
        m_clock->Advance(kRegulationStart);
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        m_bw = C_TBandwitdthManager::GetInstance();
        m_servers = C_TSingleton<C_TProcotolServerManager>::Get();
        m_bw->ConfigureAudioKbps(40, 80);
        m_bw->ApplyKbps();
        m_audio = m_main->GetAudioManager();
        // The receiver object is the context of both connections. The lambdas write into lists of
        // this fixture, so the connections have to end before those lists do.
        QObject::connect(m_audio, &C_TAudioManager::S_MuteMicro, &m_receiver, [this](bool mute) { m_mutes << mute; });
        QObject::connect(m_audio, &C_TAudioManager::S_SetTargetBitrate, &m_receiver,
                         [this](int bits) { m_targets << bits; });
        // The event log's entries are traced but not sent.
        C_TNoluBE::Get()->ApplyBEConf(QStringLiteral(R"({"log_info":false})"), true);
        TestSupport::TakeLogLines();
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
    }
    // The window is detached first because it is a member of the fixture, and the controller must
    // not keep a pointer to it. This body runs before the members are destroyed, so clock, window
    // and lists still exist during the teardown.
    ~BandwitdthRegulation() override
    {
        m_main->AttachGUI(nullptr);
        C_TBandwitdthManager::Destroy();
        TestSupport::EndController();
    }

    // Round trip of channels 0 to 4 (the mean the regulation reads), channel 0 off by extra;
    // then the upstream loss of the audio and video channels. The observers are restarted,
    // so their values are exact (rates stay 0 until an observer pass).
    void Feed(float audioLoss, float videoLoss, qint32 rtt, qint32 extraOnChannel0 = 0)
    {
        // The mean is taken over five channels, so an extra on channel 0 moves it by a fifth: 100
        // with an extra of 3 gives (103 + 4 x 100) / 5 = 100.6. The reset comes before the new
        // value so that no older sample is averaged in.
        for (int channel = 0; channel <= 4; ++channel) {
            C_TNetworkObserver* observer = m_bw->GetObserver(channel);
            observer->Reset();
            observer->SetRtt(channel == 0 ? rtt + extraOnChannel0 : rtt);
        }
        SetLossUp(kAudio, audioLoss);
        SetLossUp(kVideo, videoLoss);
    }
    // Two equal reports: the observer's mean of the last two is the value itself.
    void SetLossUp(int channel, float percent)
    {
        m_bw->SetLossUp(channel, percent);
        m_bw->SetLossUp(channel, percent);
    }
    void SetVideoRtt(qint32 rtt)
    {
        // Call this after Feed, which writes the video channel's round trip as well. With the
        // other four at 0, a video value of 1600 gives a mean of 320, so the two figures can be
        // set on opposite sides of a threshold.
        C_TNetworkObserver* video = m_bw->GetObserver(kVideo);
        video->Reset();
        video->SetRtt(rtt);
    }
    // Bytes per second sent on the audio and video channels over the last second, as one
    // observer pass sees them (no table runs, so Update only computes).
    void Send(quint32 audioBytes, quint32 videoBytes)
    {
        // An ASSERT in a helper leaves only the helper, not the test that called it; the test is
        // still marked as failed. The clock has to move a full second between adding the bytes and
        // the pass, or the rate would not equal the byte count.
        ASSERT_FALSE(m_main->IsTableRunning());
        m_bw->AddDataUp(kAudio, audioBytes, 1000);
        m_bw->AddDataUp(kVideo, videoBytes, 1000);
        m_clock->Advance(1000);
        m_bw->Update();
        ASSERT_FLOAT_EQ(m_bw->GetObserver(kAudio)->GetUpload(), float(audioBytes));
        ASSERT_FLOAT_EQ(m_bw->GetObserver(kVideo)->GetUpload(), float(videoBytes));
    }
    void SetUsers(qint32 users)
    {
        ASSERT_NE(m_servers, nullptr);
        C_TServersManagerProbe::SetConnectedUsers(*m_servers, users);
    }
    QList<C_TRecordingAdminGUI::S_TCall> Video91() const { return m_gui.Messages(TGuiMessage::CORE_VIDEO_RECEIVE); }
    QString Option(int n) { return m_main->GetConfString(MakeConfKey(n)); }

    // Declared first, so the test clock is in place before the constructor body creates the
    // managers and is the last member to go.
    C_TScopedTestClock m_clock;
    C_TRecordingAdminGUI m_gui;
    C_TMain* m_main = nullptr;
    C_TBandwitdthManager* m_bw = nullptr;
    C_TProcotolServerManager* m_servers = nullptr;
    C_TAudioManager* m_audio = nullptr;
    QList<bool> m_mutes;   // S_MuteMicro
    QList<int> m_targets;  // S_SetTargetBitrate
    QObject m_receiver;    // goes first, with its connections
};
}  // namespace

TEST_F(BandwitdthRegulation, BadnessFromLossAndRoundTrip)
{
    // One regulation period: the figures fed in and what must be logged. A badness of 0 means no
    // DecreaseRates line at all. The extra stands last with a default, so that only the truncation
    // case has to name it.
    struct S_Period
    {
        float audioLoss;
        float videoLoss;
        qint32 rtt;
        int badness;
        bool lossLine;
        bool rttLine;
        qint32 extraOnChannel0 = 0;
    };
    // Periods of one case build on each other. Rising loss counts 1, 2, 3 for bad periods in a row
    // and stops at 3, as the four periods at 12 show. A round trip more than 25 ms above the
    // previous one adds 2 to a third bad period, 3 + 2 = 5. Without rising loss it repeats the
    // count reached so far: 1 after one bad period, 2 after two, nothing after a good one.
    const struct
    {
        const char* name;
        std::vector<S_Period> periods;
    } cases[] = {
        {"a loss sum of 0.5 is never bad, rising or not",
         {{0.25f, 0, 0, 0, false, false}, {0.5f, 0, 0, 0, false, false}, {0.25f, 0.25f, 0, 0, false, false}}},
        {"a loss sum of 12 always is, worse in a row",
         {{12, 0, 0, 1, true, false}, {6, 6, 0, 2, true, false}, {0, 12, 0, 3, true, false}, {12, 0, 0, 3, true, false}}},
        {"a loss sum of 5 counts only above the previous period's",
         {{5, 0, 0, 1, true, false},
          {2, 3, 0, 0, false, false},
          {3, 2.5f, 0, 1, true, false},
          {0, 5, 0, 0, false, false},
          {0.5f, 0.5f, 0, 0, false, false},  // 1 is not above 1
          {0.6f, 0.5f, 0, 1, true, false}}},
        {"rising loss in three periods",
         {{2, 0, 100, 1, true, false}, {2, 2, 100, 2, true, false}, {3, 3, 100, 3, true, false}}},
        {"a round trip 30 ms up in the third adds 2",
         {{2, 0, 100, 1, true, false}, {2, 2, 100, 2, true, false}, {3, 3, 130, 5, true, true}}},
        {"25 ms up is no rise",
         {{2, 0, 100, 1, true, false}, {2, 2, 100, 2, true, false}, {3, 3, 125, 3, true, false}}},
        {"a round-trip rise alone after one bad period",
         {{2, 0, 100, 1, true, false}, {1, 1, 130, 1, false, true}}},
        {"a round-trip rise alone after two bad periods",
         {{2, 0, 100, 1, true, false}, {2, 2, 100, 2, true, false}, {2, 2, 130, 2, false, true}}},
        {"a round-trip rise after a good period is nothing",
         {{0, 0, 100, 0, false, false}, {0, 0, 900, 0, false, false}}},
        // Mean 100.6 is kept as 100: 125.4 is a rise.
        {"the previous round trip is kept truncated",
         {{2, 0, 100, 1, true, false, 3}, {2, 0, 125, 1, false, true, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Previous loss, previous round trip and the count of bad periods live in the manager, so
        // they are cleared between cases but must not be cleared between the periods of one case.
        m_bw->Reset();
        m_bw->ApplyKbps();
        int index = 0;
        for (const S_Period& period : c.periods) {
            SCOPED_TRACE(++index);
            Feed(period.audioLoss, period.videoLoss, period.rtt, period.extraOnChannel0);
            // Drops what was logged up to here, leaving only the lines of the Regulate call below.
            RegulationLog();
            m_bw->Regulate();
            const QStringList lines = RegulationLog();
            EXPECT_EQ(BadnessIn(lines), period.badness) << lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(lines.count(kLossLine), period.lossLine ? 1 : 0);
            EXPECT_EQ(lines.count(kRttLine), period.rttLine ? 1 : 0);
            // With both lines present the loss line must come first. The counts above have already
            // established that each occurs once, so indexOf finds the right one.
            if (period.lossLine && period.rttLine) {
                EXPECT_LT(lines.indexOf(kLossLine), lines.indexOf(kRttLine));
            }
        }
    }
}

TEST_F(BandwitdthRegulation, BypassedRegulationDoesNothing)
{
    // The input would trigger both reactions if regulation ran: a loss sum of 24 is far above 12,
    // and a mean round trip of 1600 is over rtt_stop. With the engine on, a handed-out audio
    // target would show up too. The video target must stay at its starting 15000.
    TestSupport::SetAudioEngine(true);
    m_bw->SetBypassRegulation(true);
    Feed(12, 12, 1600);

    m_bw->Regulate();

    EXPECT_TRUE(RegulationLog().isEmpty());
    EXPECT_TRUE(WebcamTrace().isEmpty());
    EXPECT_TRUE(m_targets.isEmpty());
    EXPECT_TRUE(Video91().isEmpty());
    EXPECT_FALSE(m_bw->IsWebcamBlocked());
    EXPECT_EQ(m_bw->GetBitrate(kVideo), 15000u);
}

TEST_F(BandwitdthRegulation, DecreaseLowersVideoFirstThenAudio)
{
    // Each point of badness takes 2.5 percent off one target: 4 takes 10 percent, 15000 to 13500,
    // and 5 takes 12.5 percent, 15000 to 13125. From 10500 that would be 9187.5, so the minimum of
    // 10000 holds. Audio is touched only when video already stands at its minimum. The remembered
    // peak drops from 50000 to 49000 at badness 4 and 5 and is left alone at 1 to 3.
    const struct
    {
        int badness;
        quint32 video;
        quint32 audio;
        quint32 videoAfter;
        quint32 audioAfter;
        float peakAfter;
        const char* line;
    } cases[] = {
        {4, 15000, 7500, 13500, 7500, 49000, "==BITRATE== Decrease Video 13500"},
        {1, 15000, 7500, 14625, 7500, 50000, "==BITRATE== Decrease Video 14625"},
        {3, 15000, 7500, 13875, 7500, 50000, "==BITRATE== Decrease Video 13875"},
        {5, 15000, 7500, 13125, 7500, 49000, "==BITRATE== Decrease Video 13125"},
        {5, 10500, 7500, 10000, 7500, 49000, "==BITRATE== Decrease Video 10000"},  // not below the minimum
        {4, 10000, 8000, 10000, 7200, 49000, "==BITRATE== Decrease Audio 7200"},   // video at its minimum
        {2, 10000, 5000, 10000, 5000, 50000, "==BITRATE== Decrease Audio 5000"},   // both at their minimums
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Targets and peak are set anew for each row, since the call under test changes them.
        m_bw->SetBitrate(kVideo, c.video);
        m_bw->SetBitrate(kAudio, c.audio);
        C_TBandwitdthManagerProbe::SetPeakUp(*m_bw, 50000);
        RegulationLog();

        m_bw->DecreaseRates(c.badness);

        // Comparing the whole list also proves that only one of the two streams was lowered. With
        // both at their minimums an audio line is still logged, with the unchanged value.
        EXPECT_EQ(RegulationLog(), QStringList({QStringLiteral("DecreaseRates badness is %1 - (0 is Ok 5 is really bad)")
                                                    .arg(c.badness),
                                                QString::fromLatin1(c.line)}));
        EXPECT_EQ(m_bw->GetBitrate(kVideo), c.videoAfter);
        EXPECT_EQ(m_bw->GetBitrate(kAudio), c.audioAfter);
        EXPECT_FLOAT_EQ(C_TBandwitdthManagerProbe::PeakUp(*m_bw), c.peakAfter);
    }
}

// Audio sent at 5000 bytes per second for 16 s: smoothed audio 5000, total sending S 5000.
TEST_F(BandwitdthRegulation, IncreaseRaisesAudioFirstWhenTheProjectionFitsUnderThePeak)
{
    // Bytes are added once a second while the observers are passed twice a second, long enough for
    // the smoothed rate to settle at exactly 5000. The table below relies on that figure, so the
    // three assertions stop the test if it is off.
    for (qint64 t = 0; t <= 16000; t += 500) {
        if (t % 1000 == 0) m_bw->AddDataUp(kAudio, 5000, 1000);
        m_bw->Update();
        m_clock->Advance(500);
    }
    ASSERT_FLOAT_EQ(m_bw->GetSmoothedBandwidthUp(kAudio), 5000.0f);
    ASSERT_FLOAT_EQ(m_bw->GetSmoothedBandwidthUp(kVideo), 0.0f);
    ASSERT_FLOAT_EQ(m_bw->GetBandwidthUp(), 5000.0f);

    // An audio step is 1000 and a video step 4000, each cut at the maximum: 9500 becomes 10000 and
    // 18000 becomes 20000. A projection equal to the peak still passes, so 5000 + 1000 fits under
    // 6000 but not under 5999. A refusal leaves the targets as they are and lifts the peak by 320,
    // 5999 to 6319, so the same step would fit the next time.
    const struct
    {
        const char* name;
        quint32 audio;
        quint32 video;
        float peak;
        quint32 audioAfter;
        quint32 videoAfter;
        float peakAfter;
        const char* line;
    } cases[] = {
        {"S + 1000 at the peak", 5000, 15000, 6000, 6000, 15000, 6000, "==BITRATE== Increase Audio 6000"},
        {"S + 1000 above the peak", 5000, 15000, 5999, 5000, 15000, 6319,
         "==BITRATE== No IncreaseRates sound, already at max bandwidth available 5999"},
        {"the step stops at the maximum", 9500, 15000, 6000, 10000, 15000, 6000, "==BITRATE== Increase Audio 10000"},
        // Audio at its maximum: 4000 / 15000 x 0 + S for video.
        {"video once audio is at its maximum", 10000, 15000, 5000, 10000, 19000, 5000,
         "==BITRATE== Increase Video 19000"},
        {"video stops at its maximum", 10000, 18000, 5000, 10000, 20000, 5000, "==BITRATE== Increase Video 20000"},
        {"video above the peak", 10000, 15000, 4999, 10000, 15000, 5319,
         "No IncreaseRates video, already at max bandwidth available 4999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_bw->SetBitrate(kAudio, c.audio);
        m_bw->SetBitrate(kVideo, c.video);
        C_TBandwitdthManagerProbe::SetPeakUp(*m_bw, c.peak);
        RegulationLog();

        m_bw->IncreaseRates();

        EXPECT_EQ(RegulationLog(), QStringList{QString::fromLatin1(c.line)});
        EXPECT_EQ(m_bw->GetBitrate(kAudio), c.audioAfter);
        EXPECT_EQ(m_bw->GetBitrate(kVideo), c.videoAfter);
        EXPECT_FLOAT_EQ(C_TBandwitdthManagerProbe::PeakUp(*m_bw), c.peakAfter);
        // The count of good periods is back at 0 after a refused increase as well as after a
        // granted one.
        EXPECT_EQ(C_TBandwitdthManagerProbe::GoodPeriods(*m_bw), 0);
    }
}

TEST_F(BandwitdthRegulation, ElevenGoodPeriodsBeforeAnIncrease)
{
    // The count starts over after an attempt, hence 11 and 22. A bad period at 6 gives 6 + 11 =
    // 17, and the next would be 28, past the 25 periods run. Two rows sit on either side of the
    // limit for the rate sent: 6000 + 9001 = 15001 leads to an increase, while 5000 + 10000,
    // exactly the two minimums, does not.
    const struct
    {
        const char* name;
        qint32 users;
        quint32 audioBytes;
        quint32 videoBytes;
        int badPeriod;  // 0: none
        std::vector<int> increases;
    } cases[] = {
        {"two users", 2, 10000, 10000, 0, {11, 22}},
        {"three users", 3, 6000, 9001, 0, {11, 22}},
        {"alone in the session", 1, 10000, 10000, 0, {}},
        {"sending only the minimums", 2, 5000, 10000, 0, {}},
        {"a bad period starts the count again", 2, 10000, 10000, 6, {17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_bw->Reset();
        m_bw->ApplyKbps();
        C_TBandwitdthManagerProbe::SetPeakUp(*m_bw, 0);
        // One measured second is enough for the whole case. The loop calls Regulate directly and
        // leaves the clock alone, so the rates computed here stay valid for the 25 periods.
        Send(c.audioBytes, c.videoBytes);
        SetUsers(c.users);
        std::vector<int> increases;
        for (int period = 1; period <= 25; ++period) {
            SetLossUp(kAudio, period == c.badPeriod ? 12.0f : 0.0f);
            RegulationLog();
            m_bw->Regulate();
            const QStringList lines = RegulationLog();
            // The filter looks for a part of the line, so a refused attempt, whose text holds
            // "IncreaseRates", would be counted as well. The lower-case "Loss increase" line is
            // not matched.
            if (!lines.filter(QStringLiteral("Increase")).isEmpty()) increases.push_back(period);
            if (period == c.badPeriod) {
                EXPECT_EQ(BadnessIn(lines), 1);
            }
            // The first increase adds one audio step to the starting target, 7500 + 1000 = 8500.
            if (period == 11 && c.increases == std::vector<int>{11, 22}) {
                EXPECT_EQ(lines.filter(QStringLiteral("Increase")), QStringList{"==BITRATE== Increase Audio 8500"});
            }
        }
        EXPECT_EQ(increases, c.increases);
        // The best total rate seen was taken before the increase.
        if (!c.increases.empty()) {
            EXPECT_FLOAT_EQ(C_TBandwitdthManagerProbe::PeakUp(*m_bw), float(c.audioBytes + c.videoBytes));
        }
    }
}

TEST_F(BandwitdthRegulation, EveryPeriodHandsTheAudioTargetToTheEngine)
{
    // Update regulates only while a table runs; without this it would just compute rates and no
    // target would be sent.
    m_main->SetTableRunning(true);
    m_bw->Reset();
    m_bw->ApplyKbps();

    // Without an engine nothing goes out.
    TestSupport::SetAudioEngine(false);
    m_bw->Update();  // the first period only feeds the network state
    m_clock->Advance(2501);
    m_bw->Update();
    EXPECT_TRUE(m_targets.isEmpty());

    // In bits per second, once per period, whatever the target is then.
    TestSupport::SetAudioEngine(true);
    // The loop covers 254 x 30 = 7620 ms, enough for three periods. The target goes out in bits:
    // 7500 x 8 = 60000 in the first period, then 6000 x 8 = 48000 in the two after the change at
    // 3000 ms. The second 48000 shows that an unchanged target is sent again.
    for (qint64 t = 0; t < 7600; t += 30) {
        if (t == 3000) m_bw->SetBitrate(kAudio, 6000);
        m_clock->Advance(30);
        m_bw->Update();
    }
    EXPECT_EQ(m_targets, (QList<int>{60000, 48000, 48000}));
}

// Mean round trip 1600 with rtt_stop 1500, through the manager's periods.
TEST_F(BandwitdthRegulation, WebcamShutdownOnALongRoundTripAndTheRestart)
{
    TestSupport::SetAudioEngine(true);
    // Makes device 10 the one webcam present, which is the number StopCapture must receive later.
    // The visible video view matters only at the restart, where it decides whether video receive
    // is switched on again.
    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10}));
    m_gui.m_videoVisible = true;
    m_main->SetConfString(QStringLiteral("#1#"), QStringLiteral("1"));
    m_main->SetConfString(QStringLiteral("#5#"), QStringLiteral("1"));
    m_main->SetTableRunning(true);
    m_bw->Reset();
    m_bw->ApplyKbps();
    Feed(0, 0, 1600);
    m_bw->Update();  // the first period only feeds the network state
    ASSERT_FALSE(m_bw->IsWebcamBlocked());
    TestSupport::TraceClear();

    m_clock->Advance(2501);
    m_bw->Update();

    EXPECT_TRUE(m_bw->IsWebcamBlocked());
    EXPECT_TRUE(m_bw->IsMicroBlocked());
    // The shutdown keeps the values of options 1 and 5 in 54 and 53. The restart reads 53 to
    // decide whether the webcam is enabled again.
    EXPECT_EQ(Option(54), QStringLiteral("1"));
    EXPECT_EQ(Option(53), QStringLiteral("1"));
    // Not saved: the file on disk has neither.
    QFile file(m_main->GetClientConf().GetPath());
    // If there is no file to open, nothing was saved and the check is met without looking further.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray saved = file.readAll();
        EXPECT_FALSE(saved.contains("#54#"));
        EXPECT_FALSE(saved.contains("#53#"));
    }
    EXPECT_EQ(m_mutes, QList<bool>{true});
    EXPECT_EQ(WebcamTrace(), QStringList({"C_TRoom::SendVideoReceive(false)", "C_TVideoCaptureDevice::StopCapture(10)",
                                          "C_TNoluBE::LogInfo(WEBCAM_SHUTDOWN,rtt 1600,1)"}));
    // Both targets go straight to their minimums, 5000 and 10000, instead of stepping down.
    EXPECT_EQ(m_bw->GetBitrate(kAudio), 5000u);
    EXPECT_EQ(m_bw->GetBitrate(kVideo), 10000u);
    ASSERT_EQ(Video91().size(), 1);
    EXPECT_EQ(Video91().first().operation, QStringLiteral("MessageFromCore"));
    EXPECT_EQ(Video91().first().value, 1);
    EXPECT_EQ(Video91().first().text, QString());

    // The microphone comes back more than 500 ms after the period.
    m_clock->Advance(500);
    m_bw->Update();
    EXPECT_TRUE(m_bw->IsMicroBlocked());
    m_clock->Advance(1);
    m_bw->Update();
    EXPECT_FALSE(m_bw->IsMicroBlocked());
    EXPECT_EQ(m_mutes, QList<bool>({true, false}));

    // While the round trip stays long: 91 in every period, the shutdown once.
    for (int period = 2; period <= 4; ++period) {
        // The microphone check already used 501 ms of this period, so 2000 more make up the 2501
        // that the later rounds advance in one go.
        m_clock->Advance(period == 2 ? 2000 : 2501);
        m_bw->Update();
        EXPECT_EQ(Video91().size(), period);
    }
    EXPECT_EQ(WebcamTrace().size(), 3);
    EXPECT_EQ(m_mutes.size(), 2);
    EXPECT_TRUE(m_bw->IsWebcamBlocked());

    // Between rtt_restart and rtt_stop: neither held off nor restarted.
    Feed(0, 0, 1000);
    m_clock->Advance(2501);
    m_bw->Update();
    EXPECT_EQ(Video91().size(), 4);
    EXPECT_TRUE(m_bw->IsWebcamBlocked());
    EXPECT_EQ(WebcamTrace().size(), 3);

    // Below rtt_restart: video receive on (the webcams view is shown) and option 5 (71).
    const int media71 = m_gui.Messages(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size();
    TestSupport::TraceClear();
    Feed(0, 0, 400);
    m_clock->Advance(2501);
    m_bw->Update();
    EXPECT_FALSE(m_bw->IsWebcamBlocked());
    EXPECT_EQ(WebcamTrace(), QStringList({"C_TRoom::SendVideoReceive(true)", "C_TMain::EnableWebcam(true,0,0,0)"}));
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size(), media71 + 1);
    EXPECT_EQ(Option(5), QStringLiteral("1"));
    // The regulation holds nothing off any more; the one new 91 is the room's, for the video
    // receive switched on.
    EXPECT_EQ(Video91().size(), 5);
    EXPECT_EQ(C_TBandwitdthManagerProbe::RestartCount(*m_bw), 1);

    // A new long round trip is a new shutdown, logged again.
    Feed(0, 0, 2000);
    m_clock->Advance(2501);
    m_bw->Update();
    EXPECT_TRUE(m_bw->IsWebcamBlocked());
    // The trace still holds the restart entries from the step before, so the new shutdown is
    // picked out by its text.
    EXPECT_EQ(WebcamTrace().filter(QStringLiteral("WEBCAM_SHUTDOWN")),
              QStringList{"C_TNoluBE::LogInfo(WEBCAM_SHUTDOWN,rtt 2000,1)"});
}

TEST_F(BandwitdthRegulation, ShutdownSkipsWhatIsMissing)
{
    // Each output depends on its own precondition: the mute on the engine, StopCapture on the
    // device, message 91 on the window. Video receive off, the log entry, the saved options and
    // the minimum rates must come in both rows.
    const struct
    {
        const char* name;
        bool engine;
        bool device;
        bool gui;
        QStringList trace;
        int mutes;
        int messages91;
    } cases[] = {
        {"everything there", true, true, true,
         {"C_TRoom::SendVideoReceive(false)", "C_TVideoCaptureDevice::StopCapture(10)",
          "C_TNoluBE::LogInfo(WEBCAM_SHUTDOWN,rtt 1600,1)"},
         1, 1},
        {"no audio engine, webcam or window", false, false, false,
         {"C_TRoom::SendVideoReceive(false)", "C_TNoluBE::LogInfo(WEBCAM_SHUTDOWN,rtt 1600,1)"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps of a shutdown run once per block, so the block left by the previous row has to
        // be cleared or the second row would trace nothing.
        m_bw->Reset();
        m_bw->ApplyKbps();
        TestSupport::SetAudioEngine(c.engine);
        TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"),
                         QVariant::fromValue(c.device ? QList<int>{10} : QList<int>{}));
        m_main->AttachGUI(c.gui ? &m_gui : nullptr);
        m_gui.m_calls.clear();
        // Option 1 is 0 here while option 5 is 1, so the checks on 54 and 53 can tell which value
        // went where.
        m_main->SetConfString(QStringLiteral("#1#"), QStringLiteral("0"));
        m_main->SetConfString(QStringLiteral("#5#"), QStringLiteral("1"));
        m_mutes.clear();
        TestSupport::TraceClear();
        Feed(0, 0, 1600);

        m_bw->Regulate();

        EXPECT_EQ(WebcamTrace(), c.trace);
        EXPECT_EQ(m_mutes.size(), c.mutes);
        EXPECT_EQ(Video91().size(), c.messages91);
        EXPECT_EQ(Option(54), QStringLiteral("0"));
        EXPECT_EQ(Option(53), QStringLiteral("1"));
        EXPECT_EQ(m_bw->GetBitrate(kAudio), 5000u);
        EXPECT_EQ(m_bw->GetBitrate(kVideo), 10000u);
        EXPECT_TRUE(m_bw->IsWebcamBlocked());
    }
}

TEST_F(BandwitdthRegulation, RestartNeedsTheVideoRoundTripBelowRttRestart)
{
    m_main->SetTableRunning(true);
    // Video receive comes back only if the view is shown, and the webcam only if it was on before
    // the shutdown; the two do not depend on each other. The limit itself is excluded: a video
    // round trip of 400 restarts, 500 does not, although its mean is just 500 / 5 = 100.
    const struct
    {
        const char* name;
        bool videoVisible;
        const char* webcamWasOn;
        qint32 videoRtt;  // the others' round trip is 0
        bool restarted;
        QStringList trace;
        int messages71;
    } cases[] = {
        {"view shown, webcam was on", true, "1", 400, true,
         {"C_TRoom::SendVideoReceive(true)", "C_TMain::EnableWebcam(true,0,0,0)"}, 1},
        {"view hidden", false, "1", 400, true, {"C_TMain::EnableWebcam(true,0,0,0)"}, 1},
        {"the webcam was off", true, "0", 400, true, {"C_TRoom::SendVideoReceive(true)"}, 0},
        // Mean 100 is below rtt_restart; the video channel's 500 is not.
        {"video channel at rtt_restart", true, "1", 500, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_bw->Reset();
        m_gui.m_videoVisible = c.videoVisible;
        m_main->SetConfString(QStringLiteral("#5#"), QString::fromLatin1(c.webcamWasOn));
        Feed(0, 0, 1600);
        m_bw->Regulate();
        ASSERT_TRUE(m_bw->IsWebcamBlocked());
        EXPECT_EQ(Option(53), QString::fromLatin1(c.webcamWasOn));
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        // Feed sets the video channel to 0 as well, so the row's own value has to be written after
        // it.
        Feed(0, 0, 0);
        SetVideoRtt(c.videoRtt);

        m_bw->Regulate();

        EXPECT_EQ(m_bw->IsWebcamBlocked(), !c.restarted);
        EXPECT_EQ(WebcamTrace(), c.trace);
        EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size(), c.messages71);
        // An attempt counts whether it succeeds or not, so the refused row also ends at 1.
        EXPECT_EQ(C_TBandwitdthManagerProbe::RestartCount(*m_bw), 1);
        EXPECT_EQ(m_bw->TryRestartWebcam(), c.videoRtt < 500);
    }
}

TEST_F(BandwitdthRegulation, DisabledWebcamsShutDownAtTheFirstPeriodAndNeverRestart)
{
    // With this flag the shutdown needs no long round trip, so the round trip is fed as 0 to rule
    // that cause out. The logged entry accordingly says rtt 0.
    C_TNoluBE::Get()->ApplyBEConf(QStringLiteral(R"({"disable_webcams":true})"), false);
    m_main->SetTableRunning(true);
    m_bw->Reset();
    Feed(0, 0, 0);
    m_bw->Update();  // the first period only feeds the network state
    EXPECT_FALSE(m_bw->IsWebcamBlocked());

    // Message 91 is repeated in each period while the shutdown itself is traced once. The restart
    // count stays at 0 because no restart is even attempted while the flag is set, despite a round
    // trip far below rtt_restart.
    for (int period = 1; period <= 5; ++period) {
        m_clock->Advance(2501);
        m_bw->Update();
        EXPECT_TRUE(m_bw->IsWebcamBlocked());
        EXPECT_EQ(Video91().size(), period);
    }
    EXPECT_EQ(WebcamTrace(),
              QStringList({"C_TRoom::SendVideoReceive(false)", "C_TNoluBE::LogInfo(WEBCAM_SHUTDOWN,rtt 0,1)"}));
    EXPECT_EQ(C_TBandwitdthManagerProbe::RestartCount(*m_bw), 0);

    // The flag, not the round trip, held it: once lifted the next period restarts.
    C_TNoluBE::Get()->ApplyBEConf(QStringLiteral(R"({"disable_webcams":false})"), false);
    m_clock->Advance(2501);
    m_bw->Update();
    EXPECT_FALSE(m_bw->IsWebcamBlocked());
    EXPECT_EQ(C_TBandwitdthManagerProbe::RestartCount(*m_bw), 1);
}

// The video channel at 1600 shuts the webcam down while the mean (320) stays below
// rtt_restart, so every period tries a restart that the video channel refuses.
TEST_F(BandwitdthRegulation, EveryThirdFailedRestartLowersRttRestartBy10)
{
    Feed(0, 0, 0);
    SetVideoRtt(1600);
    // The value expected after each period. Attempts 3 and 6 fail as the third in a row of three,
    // so the threshold goes from 500 to 490 and then to 480.
    const int expected[] = {500, 500, 490, 490, 490, 480};
    int period = 0;
    for (int rttRestart : expected) {
        SCOPED_TRACE(++period);
        // The first call both shuts the webcam down and tries the first restart, which is why the
        // count equals the period number from the start.
        m_bw->Regulate();
        EXPECT_TRUE(m_bw->IsWebcamBlocked());
        EXPECT_EQ(C_TBandwitdthManagerProbe::RestartCount(*m_bw), period);
        EXPECT_EQ(C_TBandwitdthManagerProbe::RttRestart(*m_bw), rttRestart);
    }
    // The log entry carries the mean, 1600 / 5 = 320, although it was the video channel alone that
    // caused the shutdown.
    EXPECT_EQ(WebcamTrace(),
              QStringList({"C_TRoom::SendVideoReceive(false)", "C_TNoluBE::LogInfo(WEBCAM_SHUTDOWN,rtt 320,1)"}));
    EXPECT_EQ(Video91().size(), 6);
    // Reset keeps the lowered threshold.
    m_bw->Reset();
    int stop = 0, restart = 0;
    m_bw->GetWebcamShutdown(stop, restart);
    EXPECT_EQ(restart, 480);
}
