/*
 * Drives the bandwidth manager on a test clock and checks what it stores, logs and sets on its
 * seven channel observers. Settings are given in kbps and reach the observers as bytes per second
 * through ApplyKbps; Update then regulates in periods, but only while a table runs. Cases that
 * need just the settings create the manager alone, and those that need a table, the network state,
 * audio or events start the controller first. The instance and its processor flags are static, so
 * each case has to end by destroying them.
 */
#include "taudioengine.h"
#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbandwitdthmanagerprobe.h"
#include "c_teventmanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnetworkstate.h"
#include "c_tprocinfo.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "s_tlimitbpemiter.h"
#include "testsupport.h"
#include "tscripteventtypes.h"
#include "tcontrollerreset.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {
// A monotonic time far from 0, as the clock of a machine that has run for a while.
constexpr qint64 kBandwidthStart = 5000000;

// The texts of the lines logged since the last call at one level ("LOG1", "SIGNIFICANT" ...).
QStringList BandwidthLogged(const QString& level)
{
    // A log line ends in \r\n and carries its level in angle brackets; the second group is the
    // text after it. Taking the lines empties the log, so those of other levels are dropped as
    // well and can't be asked for afterwards.
    static const QRegularExpression format(QStringLiteral("^.*? <([A-Z0-9]+)> (.*)\\r\\n$"));
    QStringList out;
    for (const QString& line : TestSupport::TakeLogLines()) {
        const QRegularExpressionMatch match = format.match(line);
        if (match.hasMatch() && match.captured(1) == level) out << match.captured(2);
    }
    return out;
}

// Gives "minimum/maximum/target" of a channel in bytes per second, so one comparison covers the
// three values: 80 to 160 kbps reads "10000/20000/15000".
QString Limits(C_TBandwitdthManager* manager, int channel)
{
    return QStringLiteral("%1/%2/%3")
        .arg(manager->GetMinBitrate(channel))
        .arg(manager->GetMaxBitrate(channel))
        .arg(manager->GetBitrate(channel));
}

class BandwitdthManager : public ::testing::Test
{
protected:
    BandwitdthManager()
    {
        TestSupport::MarkHome();
        // Members are constructed before this body runs, so the test clock is already in place
        // when it is moved.
        m_clock->Advance(kBandwidthStart);
    }
    ~BandwitdthManager() override
    {
        // The processor root and the manager instance are shared by the whole process; left as
        // they are, the next case would start with them.
        C_TProcInfo::SetRoot(QString());
        C_TBandwitdthManager::Destroy();
        TestSupport::EndController();
    }

    C_TBandwitdthManager* Fresh()
    {
        // Create keeps an instance that exists, so the manager is new only because the fixture's
        // destructor destroyed the one before.
        C_TBandwitdthManager::Create();
        return C_TBandwitdthManager::GetInstance();
    }

    // The controller with its managers; its bandwidth manager is a fresh one.
    C_TBandwitdthManager* WithController()
    {
        m_main = C_TMain::Create();
        m_main->Init();
        return C_TBandwitdthManager::GetInstance();
    }

    // Calls Update every stepMs for the given time; the number of calls.
    int Run(C_TBandwitdthManager* manager, qint64 ms, qint64 stepMs, const std::function<void()>& around = nullptr)
    {
        int calls = 0;
        for (qint64 t = 0; t < ms; t += stepMs) {
            manager->Update();
            if (around) around();
            m_clock->Advance(stepMs);
            ++calls;
        }
        return calls;
    }

    // Destroyed after the fixture's destructor body, so the manager and the controller still end
    // under the test clock.
    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
};
}

TEST_F(BandwitdthManager, DocumentFormatTakesOnlyTheThreeKnownFormatsUpperCased)
{
    C_TBandwitdthManager* manager = Fresh();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDocumentFormat(), QStringLiteral("AUTO"));

    // Applied in order to the same manager: a refused text keeps the previous format.
    const struct
    {
        const char* input;
        const char* expected;
    } cases[] = {
        {"jpg", "JPG"},   {"gif", "JPG"},  {"Png", "PNG"}, {"", "PNG"},     {"JPEG", "PNG"},
        {" jpg", "PNG"},  {"auto", "AUTO"}, {"pNg", "PNG"}, {"AUTO", "AUTO"}, {"jpg\n", "AUTO"},
    };
    // The setter logs the format it ends up with, also when it refuses the input: "gif" after
    // "jpg" logs JPG again. Spaces and line ends are not trimmed, so " jpg" is refused.
    for (const auto& c : cases) {
        BandwidthLogged("LOG1");
        manager->ConfigureDocumentFormat(QString::fromLatin1(c.input));
        EXPECT_EQ(manager->GetDocumentFormat(), QString::fromLatin1(c.expected)) << "input \"" << c.input << '"';
        EXPECT_EQ(BandwidthLogged("LOG1"),
                  QStringList{QStringLiteral("C_TBandwitdthManager::ConfigureDocumentFormat() > ") + c.expected});
    }
}

TEST_F(BandwitdthManager, CreateKeepsOneInstanceAndDestroyRecordsItsDeletion)
{
    // Cleared first because the expected trace covers the instance's whole life, from creation to
    // deletion.
    TestSupport::TraceClear();
    C_TBandwitdthManager* first = Fresh();
    // A range unlike the default 40/40, so a second Create that replaced or reconfigured the
    // instance would show in the two getters.
    first->ConfigureAudioKbps(10, 20);
    C_TBandwitdthManager::Create();
    EXPECT_EQ(C_TBandwitdthManager::GetInstance(), first);
    EXPECT_EQ(first->GetAudioMinKbps(), 10);
    EXPECT_EQ(first->GetAudioMaxKbps(), 20);

    C_TBandwitdthManager::Destroy();
    EXPECT_EQ(C_TBandwitdthManager::GetInstance(), nullptr);
    // ApplyKbps appears once, from the creation. Neither the audio setter nor the second Create
    // runs it.
    EXPECT_EQ(TestSupport::Trace(), QStringList({QStringLiteral("C_TBandwitdthManager::ApplyKbps"),
                                                 QStringLiteral("C_TBandwitdthManager::~C_TBandwitdthManager")}));
    C_TBandwitdthManager::Destroy();  // nothing left to delete
}

TEST_F(BandwitdthManager, CreationAppliesTheDefaultsThroughTheSetters)
{
    BandwidthLogged("LOG1");
    C_TBandwitdthManager* manager = Fresh();

    const QString tag = QStringLiteral("C_TBandwitdthManager::");
    // The order of the lines is the order in which the defaults are set. The file range has no
    // line since its setter logs nothing; its defaults are checked through the getters below.
    EXPECT_EQ(BandwidthLogged("LOG1"),
              QStringList({tag + "ConfigureScreenSharingCompression() > 92", tag + "ConfigureImageCompression() > 92",
                           tag + "ConfigureAudioKbps() > m_min_audio_kbps 40 / m_max_audio_kbps 40",
                           tag + "ConfigureWebcamKbps() > m_min_video_kbps 80 / m_max_video_kbps 160",
                           tag + "ConfigureHDVideoKbps() > m_min_videoHD_kbps 300 / m_max_videoHD_kbps 300",
                           tag + "ConfigureWebcamResolution() > webcamWidth 640 / webcamHeight 480",
                           tag + "ConfigureWebcamShutdown() > rtt_stop 1500 / rtt_restart 500",
                           tag + "ConfigureWebcamShutdownCPU() > cpu_stop 98 / cpu_slow 90 / cpu_restart 82",
                           tag + "ConfigureDocumentFormat() > AUTO", tag + "ConfigreUDPMaxLossUp() > 15",
                           tag + "ConfigureTCPDrop() > rtt_start_drop 2500 / rtt_stop 3500 / stop_duration 500 / "
                                 "reset_period 5000",
                           tag + "ConfigureFileRttChanges() > rtt_very_good 80 / rtt_low 1000 / rtt_max 2000"}));

    // The default webcam range is a range: no bypass.
    EXPECT_FALSE(manager->IsRegulationBypassed());
    EXPECT_FALSE(manager->IsAudioOverTcp());
    EXPECT_FALSE(manager->IsVideoOverTcp());
    EXPECT_EQ(manager->GetFileMinKbps(), 30);
    EXPECT_EQ(manager->GetFileMaxKbps(), 16777);
    // kbps x 125 on the video, audio and file observers; HD video is not applied.
    EXPECT_EQ(Limits(manager, C_TBandwitdthManager::kVideo), "10000/20000/15000");
    EXPECT_EQ(Limits(manager, C_TBandwitdthManager::kAudio), "5000/5000/5000");
    // 30 x 125 = 3750 and 16777 x 125 = 2097125. The target is the midpoint, 1050437.5, with the
    // fraction cut off.
    EXPECT_EQ(Limits(manager, C_TBandwitdthManager::kFile), "3750/2097125/1050437");
    // These channels have no kbps setting, so creation leaves their limits at 0.
    for (int channel : {0, 4, 5, 6}) EXPECT_EQ(Limits(manager, channel), "0/0/0") << channel;
    EXPECT_FLOAT_EQ(manager->GetWebcamRateShare(), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetOtherVideoRateShare(), 0.0f);
    EXPECT_FALSE(C_TBandwitdthManager::IsCpuSlow());
    EXPECT_FALSE(C_TBandwitdthManager::IsCpuStop());
    EXPECT_FALSE(manager->IsMicroBlocked());
    EXPECT_FALSE(manager->IsWebcamBlocked());
}

TEST_F(BandwitdthManager, SettersClampStoreAndLog)
{
    C_TBandwitdthManager* m = Fresh();
    const QString tag = QStringLiteral("C_TBandwitdthManager::");
    const auto pair = [](int a, int b) { return QStringLiteral("%1/%2").arg(a).arg(b); };
    // The cases run in order on one manager. Each value is first clamped to its own range, then a
    // kbps maximum below the minimum is raised to it: audio 2000 and 3 become 1000 and 1000.
    // Minimum and maximum can have different ceilings, as the file range shows with 10000 and
    // 25000.
    const struct
    {
        const char* name;
        std::function<void()> apply;
        const char* line;  // null: nothing logged
        std::function<QString()> stored;
        const char* expected;
    } cases[] = {
        {"audio above and below", [&] { m->ConfigureAudioKbps(2000, 3); },
         "ConfigureAudioKbps() > m_min_audio_kbps 1000 / m_max_audio_kbps 1000",
         [&] { return pair(m->GetAudioMinKbps(), m->GetAudioMaxKbps()); }, "1000/1000"},
        {"audio maximum raised to the minimum", [&] { m->ConfigureAudioKbps(60, 40); },
         "ConfigureAudioKbps() > m_min_audio_kbps 60 / m_max_audio_kbps 60",
         [&] { return pair(m->GetAudioMinKbps(), m->GetAudioMaxKbps()); }, "60/60"},
        {"audio floor", [&] { m->ConfigureAudioKbps(0, -5); },
         "ConfigureAudioKbps() > m_min_audio_kbps 5 / m_max_audio_kbps 5",
         [&] { return pair(m->GetAudioMinKbps(), m->GetAudioMaxKbps()); }, "5/5"},
        {"webcam", [&] { m->ConfigureWebcamKbps(20000, 1); },
         "ConfigureWebcamKbps() > m_min_video_kbps 10000 / m_max_video_kbps 10000",
         [&] { return pair(m->GetWebcamMinKbps(), m->GetWebcamMaxKbps()); }, "10000/10000"},
        {"HD video", [&] { m->ConfigureHDVideoKbps(1, 20000); },
         "ConfigureHDVideoKbps() > m_min_videoHD_kbps 5 / m_max_videoHD_kbps 10000",
         [&] { return pair(m->GetHDMinKbps(), m->GetHDMaxKbps()); }, "5/10000"},
        {"resolution", [&] { m->ConfigureWebcamResolution(100, 5000); },
         "ConfigureWebcamResolution() > webcamWidth 160 / webcamHeight 4096",
         [&] {
             // Both start at 0, which the clamps can't produce, so a getter that left one of them
             // unwritten would be noticed.
             int w = 0, h = 0;
             m->GetWebcamResolution(w, h);
             return pair(w, h) + " " + pair(m->GetWebcamWidth(), m->GetWebcamHeight());
         },
         "160/4096 160/4096"},
        {"resolution floor", [&] { m->ConfigureWebcamResolution(5000, 100); },
         "ConfigureWebcamResolution() > webcamWidth 4096 / webcamHeight 120",
         [&] { return pair(m->GetWebcamWidth(), m->GetWebcamHeight()); }, "4096/120"},
        {"screen sharing floor", [&] { m->ConfigureScreenSharingCompression(0); },
         "ConfigureScreenSharingCompression() > 1", [&] { return QString::number(m->GetScreenSharingCompression()); },
         "1"},
        {"screen sharing ceiling", [&] { m->ConfigureScreenSharingCompression(101); },
         "ConfigureScreenSharingCompression() > 100",
         [&] { return QString::number(m->GetScreenSharingCompression()); }, "100"},
        {"image floor is -1", [&] { m->ConfigureImageCompression(-5); }, "ConfigureImageCompression() > -1",
         [&] { return QString::number(m->GetImageCompression()); }, "-1"},
        {"image ceiling", [&] { m->ConfigureImageCompression(500); }, "ConfigureImageCompression() > 100",
         [&] { return QString::number(m->GetImageCompression()); }, "100"},
        {"webcam shutdown", [&] { m->ConfigureWebcamShutdown(100, 2000); },
         "ConfigureWebcamShutdown() > rtt_stop 500 / rtt_restart 1000",
         [&] {
             int stop = 0, restart = 0;
             m->GetWebcamShutdown(stop, restart);
             return pair(stop, restart);
         },
         "500/1000"},
        {"webcam shutdown ceiling", [&] { m->ConfigureWebcamShutdown(20000, 1); },
         "ConfigureWebcamShutdown() > rtt_stop 10000 / rtt_restart 25",
         [&] {
             int stop = 0, restart = 0;
             m->GetWebcamShutdown(stop, restart);
             return pair(stop, restart);
         },
         "10000/25"},
        {"UDP loss floor", [&] { m->ConfigreUDPMaxLossUp(0); }, "ConfigreUDPMaxLossUp() > 1",
         [&] { return QString::number(m->GetUDPMaxLossUp()); }, "1"},
        {"UDP loss ceiling", [&] { m->ConfigreUDPMaxLossUp(99); }, "ConfigreUDPMaxLossUp() > 50",
         [&] { return QString::number(m->GetUDPMaxLossUp()); }, "50"},
        {"TCP drop floors", [&] { m->ConfigureTCPDrop(0, 0, 0, 0); },
         "ConfigureTCPDrop() > rtt_start_drop 1000 / rtt_stop 1500 / stop_duration 50 / reset_period 1000",
         [&] {
             // The getter fills its four values in the setter's order: start of dropping, stop,
             // stop duration, reset period.
             int a = 0, b = 0, c = 0, d = 0;
             m->GetTCPDrop(a, b, c, d);
             return pair(a, b) + "/" + pair(c, d);
         },
         "1000/1500/50/1000"},
        {"TCP drop ceilings", [&] { m->ConfigureTCPDrop(99999, 99999, 99999, 99999); },
         "ConfigureTCPDrop() > rtt_start_drop 10000 / rtt_stop 15000 / stop_duration 2000 / reset_period 60000",
         [&] {
             int a = 0, b = 0, c = 0, d = 0;
             m->GetTCPDrop(a, b, c, d);
             return pair(a, b) + "/" + pair(c, d);
         },
         "10000/15000/2000/60000"},
        {"file RTT floors", [&] { m->ConfigureFileRttChanges(0, 0, 0); },
         "ConfigureFileRttChanges() > rtt_very_good 20 / rtt_low 500 / rtt_max 1500",
         [&] {
             int a = 0, b = 0, c = 0;
             m->GetFileRttChanges(a, b, c);
             return pair(a, b) + "/" + QString::number(c);
         },
         "20/500/1500"},
        {"file RTT ceilings", [&] { m->ConfigureFileRttChanges(99999, 99999, 99999); },
         "ConfigureFileRttChanges() > rtt_very_good 10000 / rtt_low 10000 / rtt_max 15000",
         [&] {
             int a = 0, b = 0, c = 0;
             m->GetFileRttChanges(a, b, c);
             return pair(a, b) + "/" + QString::number(c);
         },
         "10000/10000/15000"},
        {"file kbps, not logged", [&] { m->ConfigureFileKbps(1, 99999); }, nullptr,
         [&] { return pair(m->GetFileMinKbps(), m->GetFileMaxKbps()); }, "5/25000"},
        {"file maximum raised to the minimum", [&] { m->ConfigureFileKbps(20000, 10); }, nullptr,
         [&] { return pair(m->GetFileMinKbps(), m->GetFileMaxKbps()); }, "10000/10000"},
        {"processor thresholds", [&] { m->ConfigureWebcamShutdownCPU(); },
         "ConfigureWebcamShutdownCPU() > cpu_stop 98 / cpu_slow 90 / cpu_restart 82",
         [&] {
             // The order is stop, slow, restart, from the highest threshold to the lowest.
             int a = 0, b = 0, c = 0;
             m->GetCpuThresholds(a, b, c);
             return pair(a, b) + "/" + QString::number(c);
         },
         "98/90/82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the lines of the creation or of the case before, so that the next comparison sees
        // only what this setter logs.
        BandwidthLogged("LOG1");
        c.apply();
        EXPECT_EQ(BandwidthLogged("LOG1"), c.line ? QStringList{tag + c.line} : QStringList());
        EXPECT_EQ(c.stored(), QString::fromLatin1(c.expected));
    }
    // Settings reach the observers only through ApplyKbps.
    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kAudio), "5000/5000/5000");
}

TEST_F(BandwitdthManager, OnlyAMediaRangeEndsTheBypass)
{
    C_TBandwitdthManager* m = Fresh();
    // The two values are compared after clamping: 60 and 40 become 60/60, and 2000 and 3000 become
    // 1000/1000, so neither is a range and the bypass stays. 80 and 81 already are one. The file
    // range and the resolution leave the bypass alone whatever they are set to.
    const struct
    {
        const char* name;
        std::function<void()> apply;
        bool bypassAfter;
    } cases[] = {
        {"audio range", [&] { m->ConfigureAudioKbps(40, 60); }, false},
        {"audio that clamps to one value", [&] { m->ConfigureAudioKbps(60, 40); }, true},
        {"audio above the ceiling", [&] { m->ConfigureAudioKbps(2000, 3000); }, true},
        {"webcam single value", [&] { m->ConfigureWebcamKbps(80, 80); }, true},
        {"webcam range", [&] { m->ConfigureWebcamKbps(80, 81); }, false},
        {"HD range", [&] { m->ConfigureHDVideoKbps(300, 301); }, false},
        {"file range", [&] { m->ConfigureFileKbps(30, 40); }, true},
        {"another setting", [&] { m->ConfigureWebcamResolution(320, 240); }, true},
    };
    for (const auto& c : cases) {
        // Set again for each case, since a range in the case before has switched it off.
        m->SetBypassRegulation(true);
        c.apply();
        EXPECT_EQ(m->IsRegulationBypassed(), c.bypassAfter) << c.name;
    }
}

TEST_F(BandwitdthManager, ApplyKbpsSetsTheObserversFromTheRanges)
{
    C_TBandwitdthManager* m = Fresh();
    // An odd sum shows the rounding: 100 and 301 kbps are 12500 and 37625 bytes per second, and
    // the midpoint 25062.5 is cut to 25062. The file range of 8 and 9 kbps likewise gives 1062
    // from 1062.5.
    m->ConfigureWebcamKbps(100, 301);
    m->ConfigureAudioKbps(40, 60);
    m->ConfigureFileKbps(8, 9);
    m->ConfigureHDVideoKbps(1000, 2000);
    for (int channel = 0; channel < C_TBandwitdthManager::kChannelCount; ++channel) {
        // Marks each channel with 1/3/2, so a channel that ApplyKbps does not touch can be told
        // from one it sets. The HD range configured above must not appear on any of them.
        m->SetMinBitrate(channel, 1);
        m->SetMaxBitrate(channel, 3);
        m->SetBitrate(channel, 2);
    }
    // Shares other than 1 and 0, so their return to these defaults is visible afterwards.
    C_TBandwitdthManagerProbe::SetRateShares(*m, 0.3f, 0.7f);

    m->ApplyKbps();

    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kVideo), "12500/37625/25062");
    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kAudio), "5000/7500/6250");
    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kFile), "1000/1125/1062");
    for (int channel : {0, 4, 5, 6}) EXPECT_EQ(Limits(m, channel), "1/3/2") << channel;
    EXPECT_FLOAT_EQ(m->GetWebcamRateShare(), 1.0f);
    EXPECT_FLOAT_EQ(m->GetOtherVideoRateShare(), 0.0f);
}

TEST_F(BandwitdthManager, WireSizeEstimates)
{
    // The estimate adds 64 bytes at a time for a stream and 52 for media. In these rows one share
    // is added up to 1468, two from 1469 to 2935 and three at 2936: 1469 + 2 x 64 = 1597. The
    // largest size stays at the 32-bit maximum instead of wrapping to a small number.
    const struct
    {
        quint32 size, stream, media;
    } cases[] = {
        {0, 64, 52},         {100, 164, 152},     {1467, 1531, 1519},  {1468, 1532, 1520},
        {1469, 1597, 1573},  {2935, 3063, 3039},  {2936, 3128, 3092},  {2937, 3129, 3093},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(C_TBandwitdthManager::GetStreamWireSize(c.size), c.stream) << c.size;
        EXPECT_EQ(C_TBandwitdthManager::GetMediaWireSize(c.size), c.media) << c.size;
    }
}

TEST_F(BandwitdthManager, ChannelsOfConnectionKindsAndObserverAccess)
{
    // Each pair is a connection kind and the channel it is counted on. Kinds 0 and 3 share channel
    // 0, and unknown kinds, negative ones included, fall to channel 6.
    const int kinds[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 0}, {4, 2}, {5, 4}, {6, 6}, {9, 6}, {-1, 6}};
    for (const auto& k : kinds) EXPECT_EQ(C_TBandwitdthManager::ObserverIndexForKind(k[0]), k[1]) << k[0];

    C_TBandwitdthManager* m = Fresh();
    QList<C_TNetworkObserver*> seen;
    for (int channel = 0; channel < 7; ++channel) {
        C_TNetworkObserver* observer = m->GetObserver(channel);
        ASSERT_NE(observer, nullptr) << channel;
        // No two channels may share an observer, or the traffic of one would be counted on the
        // other.
        EXPECT_FALSE(seen.contains(observer));
        seen << observer;
    }
    EXPECT_EQ(m->GetObserver(-1), nullptr);
    EXPECT_EQ(m->GetObserver(7), nullptr);

    // The accessors reach the same observer.
    m->SetRtt(3, 240);
    EXPECT_EQ(m->GetObserver(3)->GetRtt(), 240);
    // A duration of 0 is not stored as such: it becomes 1 for sent data and 1000 for received
    // data, as the two samples below show.
    m->AddDataUp(4, 1000, 0);
    m->AddDataDown(4, 500, 0);
    // Stops the case when there is no sample, because the next lines index the first one.
    ASSERT_EQ(m->GetObserver(4)->GetSamplesUp().size(), 1u);
    EXPECT_EQ(m->GetObserver(4)->GetSamplesUp()[0].m_count, 1);
    EXPECT_EQ(m->GetObserver(4)->GetSamplesUp()[0].m_duration, 1u);
    EXPECT_EQ(m->GetObserver(4)->GetSamplesDown()[0].m_duration, 1000u);
    EXPECT_EQ(m->GetTotalBytesUp(4), 1000u);
    EXPECT_EQ(m->GetTotalBytesDown(4), 500u);

    // Outside 0 to 6: 0, -1 for the RTT, and no observer changes.
    for (int channel : {-1, 7, 100}) {
        SCOPED_TRACE(channel);
        // 999 is a marker that no channel holds by itself, so the loop over the valid channels
        // below can tell whether a refused write landed on one of them.
        m->SetRtt(channel, 999);
        m->SetBitrate(channel, 999);
        m->SetMaxBitrate(channel, 999);
        m->SetMinBitrate(channel, 999);
        m->SetLossUp(channel, 50.0f);
        m->SetJitterDown(channel, 999);
        m->SetExtra1(channel, 999);
        m->AddDataUp(channel, 999, 1);
        EXPECT_EQ(m->GetRtt(channel), -1);
        EXPECT_EQ(m->GetBitrate(channel), 0u);
        EXPECT_EQ(m->GetMaxBitrate(channel), 0u);
        EXPECT_EQ(m->GetLossUp(channel), 0.0f);
        EXPECT_EQ(m->GetJitterDown(channel), 0);
        EXPECT_EQ(m->GetExtra1(channel), 0);
        EXPECT_EQ(m->GetTotalBytesUp(channel), 0u);
        EXPECT_FALSE(m->IsUpLongStarted(channel));
    }
    for (int channel = 0; channel < 7; ++channel) {
        EXPECT_NE(m->GetBitrate(channel), 999u) << channel;
        EXPECT_NE(m->GetRtt(channel), 999) << channel;
        EXPECT_EQ(m->GetLossUp(channel), 0.0f) << channel;
        EXPECT_EQ(m->GetExtra1(channel), 0) << channel;
    }
    // Still the 1000 bytes given to channel 4: the 999 bytes sent to the three channels out of
    // range are not counted.
    EXPECT_EQ(m->GetTotalBytesUp(), 1000u);
}

TEST_F(BandwitdthManager, SumsOverTheChannels)
{
    C_TBandwitdthManager* m = Fresh();
    for (int channel = 0; channel < 7; ++channel) {
        // Each channel gets a multiple of its number plus one, so a channel that is left out or
        // counted twice changes the sum.
        m->SetRtt(channel, 10 * (channel + 1));
        m->AddDataUp(channel, 100 * (channel + 1), 1000);
        m->AddDataDown(channel, 50 * (channel + 1), 1000);
        for (int i = 0; i < 2; ++i) {
            m->SetLossUp(channel, float(channel + 1));
            m->SetLossDown(channel, float(2 * (channel + 1)));
        }
    }
    // 28 is 1 + 2 + ... + 7, the sum of the seven channels' factors.
    const quint32 up = 100 * 28;
    const quint32 down = 50 * 28;
    EXPECT_EQ(m->GetBytesUpLastSecond(), up);
    EXPECT_EQ(m->GetBytesDownLastSecond(), down);
    EXPECT_EQ(m->GetTotalBytesUp(), quint64(up));
    EXPECT_EQ(m->GetTotalBytesDown(), quint64(down));

    m->Update();  // no controller: the observers' passes only
    EXPECT_FLOAT_EQ(m->GetBandwidthUp(), float(up));
    EXPECT_FLOAT_EQ(m->GetBandwidthUpLastSecond(), float(up));
    EXPECT_FLOAT_EQ(m->GetPeakBandwidthUp(), float(up));
    EXPECT_FLOAT_EQ(m->GetBandwidthDown(), float(down));
    EXPECT_FLOAT_EQ(m->GetBandwidthDownLastSecond(), float(down));
    EXPECT_FLOAT_EQ(m->GetPeakBandwidthDown(), float(down));
    // RTT and loss over channels 0 to 4 only.
    EXPECT_FLOAT_EQ(m->GetMeanRtt(), (10 + 20 + 30 + 40 + 50) / 5.0f);
    // Losses are added up rather than averaged: 1 + 2 + 3 + 4 + 5 = 15, and twice that for
    // received data. The RTT above is a mean over the same five channels.
    EXPECT_FLOAT_EQ(m->GetLossUp(), 15.0f);
    EXPECT_FLOAT_EQ(m->GetLossDown(), 30.0f);
    EXPECT_EQ(m->GetUpdateCount(), 1);
}

TEST_F(BandwitdthManager, ResetMovesTheMediaLimitsHalfwayBackAndClearsTheBlocks)
{
    C_TBandwitdthManager* m = Fresh();
    for (int channel = 0; channel < 7; ++channel) m->SetRtt(channel, 100);
    // These states normally follow from bad network conditions; the probe sets them directly so
    // that Reset has something to clear.
    C_TBandwitdthManagerProbe::SetWebcamStoppedByRtt(*m, true);
    C_TBandwitdthManagerProbe::SetWebcamDisabled(*m, true);
    C_TBandwitdthManagerProbe::SetMicBlocked(*m, true);
    C_TBandwitdthManagerProbe::SetRateShares(*m, 0.4f, 0.6f);

    m->Reset();

    // Video toward the HD maximum: (20000 + 37500) / 2 and (15000 + 23750) / 2.
    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kVideo), "10000/28750/19375");
    // The audio range is the single value 40 kbps, so the halfway point is where the limits
    // already stand.
    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kAudio), "5000/5000/5000");
    // The file midpoint is taken in kbps: (1050437 + 8403 x 125) / 2.
    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kFile), "3750/2097125/1050406");
    // Only the first four channels lose their RTT; the others keep the 100 set above.
    for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(m->GetRtt(channel), 0) << channel;
    for (int channel = 4; channel < 7; ++channel) EXPECT_EQ(m->GetRtt(channel), 100) << channel;
    EXPECT_FALSE(m->IsWebcamBlocked());
    EXPECT_FALSE(m->IsMicroBlocked());
    EXPECT_FLOAT_EQ(m->GetWebcamRateShare(), 1.0f);
    EXPECT_FLOAT_EQ(m->GetOtherVideoRateShare(), 0.0f);

    // A maximum and a target below the minimum are raised to it first.
    m->SetMinBitrate(C_TBandwitdthManager::kVideo, 12000);
    m->SetMaxBitrate(C_TBandwitdthManager::kVideo, 8000);
    // The maximum is accepted although it lies below the minimum, and the target is pulled down
    // from 19375 with it.
    ASSERT_EQ(Limits(m, C_TBandwitdthManager::kVideo), "12000/8000/8000");
    m->Reset();
    // First all three stand at 12000, then each moves halfway: (12000 + 10000) / 2 = 11000, (12000
    // + 37500) / 2 = 24750 and (12000 + 23750) / 2 = 17875.
    EXPECT_EQ(Limits(m, C_TBandwitdthManager::kVideo), "11000/24750/17875");
}

TEST_F(BandwitdthManager, UpdatePeriodsWhileATableRuns)
{
    C_TBandwitdthManager* m = WithController();
    C_TNetworkState* state = m_main->GetNetworkState();
    ASSERT_NE(state, nullptr);
    C_TNetworkObserver* file = m->GetObserver(C_TBandwitdthManager::kFile);

    // The file rule sets the file target once in every regulated period: a sentinel target
    // before each call shows the periods that regulated.
    int regulated = 0;
    std::vector<qint64> regulatedAt;
    qint64 t = 0;
    const auto around = [&] {
        // A target other than the sentinel 1 means that the update just made has regulated. The
        // sentinel is put back below, ready for the next step.
        if (file->GetBitrate() != 1) {
            ++regulated;
            regulatedAt.push_back(t);
        }
        file->SetBitrate(1);
        // Counts in step with the clock, so the recorded times are milliseconds since the start of
        // a run.
        t += 30;
    };

    // No table: the observers compute, no period runs.
    file->SetBitrate(1);
    m->AddDataUp(C_TBandwitdthManager::kLogical, 1000, 1000);
    Run(m, 10000, 30, around);
    EXPECT_EQ(regulated, 0);
    EXPECT_EQ(state->GetRttSamples(), 0.0f);
    // The peak shows that the observers did compute during these 10 seconds, although no sample
    // reached the network state.
    EXPECT_GT(m->GetPeakBandwidthUp(C_TBandwitdthManager::kLogical), 0.0f);

    // A fresh table for 10 s of 30 ms steps: four periods, the first only feeds the network
    // state, so three regulate.
    m->Reset();
    file->SetBitrate(1);  // Reset itself moves the file target
    m_main->SetTableRunning(true);
    t = 0;
    EXPECT_EQ(Run(m, 10000, 30, around), 334);
    // The periods fall at 0, 2520, 5040 and 7560. 83 steps, or 2490 ms, are not enough for the
    // next one and the 84th makes it due; a fifth would come at 10080, after the run.
    EXPECT_EQ(state->GetRttSamples(), 4.0f);
    EXPECT_EQ(state->GetLossSamples(), 4.0f);
    EXPECT_EQ(state->GetSendRateSamples(), 4.0f);
    EXPECT_EQ(state->GetReceiveRateSamples(), 4.0f);
    EXPECT_EQ(regulated, 3);
    EXPECT_EQ(regulatedAt, (std::vector<qint64>{2520, 5040, 7560}));

    // After a reset the first period again only feeds the network state.
    m->Reset();
    file->SetBitrate(1);
    regulated = 0;
    regulatedAt.clear();
    t = 0;
    Run(m, 2600, 30, around);
    EXPECT_EQ(regulated, 1);
    // Two periods, at 0 and 2520, are added to the four from before: Reset restarts the manager's
    // periods but not the sample counts of the network state.
    EXPECT_EQ(state->GetRttSamples(), 6.0f);
}

TEST_F(BandwitdthManager, NetworkStateFeedOfAPeriod)
{
    C_TBandwitdthManager* m = WithController();
    C_TNetworkState* state = m_main->GetNetworkState();
    m_main->SetTableRunning(true);
    // The traffic is spread over channels outside the five used for RTT and loss as well, so the
    // rates are seen to cover more channels than those two do.
    m->AddDataUp(C_TBandwitdthManager::kHttp, 1000, 1000);
    m->AddDataDown(C_TBandwitdthManager::kPing, 400, 1000);
    m->AddDataDown(C_TBandwitdthManager::kAudio, 200, 1000);
    for (int channel = 0; channel < 7; ++channel) {
        m->SetRtt(channel, 100 * (channel + 1));  // mean of 0..4: 300
        for (int i = 0; i < 2; ++i) {
            m->SetLossUp(channel, 4.0f);    // 0..4: 20
            m->SetLossDown(channel, 2.0f);  // 0..4: 10
        }
    }

    // The first update with a table running is a period, so one call is enough to feed each value
    // once.
    m->Update();

    EXPECT_EQ(state->GetRttSamples(), 1.0f);
    EXPECT_FLOAT_EQ(state->GetRtt(), 300.0f);
    // With 10 for received and 20 for sent data this comes to 7.5.
    EXPECT_FLOAT_EQ(state->GetLoss(), (10.0f * 0.5f + 20.0f * 0.5f) * 0.5f);
    // Last-second rates of all seven channels.
    EXPECT_FLOAT_EQ(state->GetSendRate(), 1000.0f);
    // 400 bytes on the ping channel and 200 on the audio channel, each within the last second.
    EXPECT_FLOAT_EQ(state->GetReceiveRate(), 600.0f);
}

TEST_F(BandwitdthManager, MicrophoneComesBackHalfASecondAfterAPeriod)
{
    C_TBandwitdthManager* m = WithController();
    C_TAudioManager* audio = m_main->GetAudioManager();
    ASSERT_NE(audio, nullptr);
    // The wait must be longer than 500 ms: 500 still blocks and 501 releases. Without an engine
    // the block is lifted but no signal is sent, while a saved "0" or a stopped table keeps the
    // block.
    const struct
    {
        const char* name;
        const char* saved54;
        bool engine;
        bool table;
        qint64 after;
        bool blocked;
        int unmutes;
    } cases[] = {
        {"within 500 ms", "1", true, true, 500, true, 0},
        {"after 500 ms", "1", true, true, 501, false, 1},
        {"no engine: nothing to unmute", "1", false, true, 600, false, 0},
        {"the microphone was off: stays blocked", "0", true, true, 600, true, 0},
        {"no table: nothing happens", "1", true, false, 600, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The period that starts the wait needs a running table, so the case's own table state is
        // set only after it.
        m_main->SetTableRunning(true);
        m->Reset();
        m->Update();  // a period now
        // Set after Reset, which would clear the block, and after the period from which the half
        // second is measured.
        C_TBandwitdthManagerProbe::SetMicBlocked(*m, true);
        m_main->SetConfString(QStringLiteral("#54#"), QString::fromLatin1(c.saved54));
        m_main->SetTableRunning(c.table);
        TestSupport::SetAudioEngine(c.engine);
        QList<bool> mutes;
        const QMetaObject::Connection connection =
            QObject::connect(audio, &C_TAudioManager::S_MuteMicro, [&mutes](bool mute) { mutes << mute; });

        // The longest wait, 600 ms, is well short of the next period, so what happens in this
        // update comes from the microphone rule alone.
        m_clock->Advance(c.after);
        m->Update();
        // The slot refers to the local list of this case; left connected, a later signal would
        // write to a list that no longer exists.
        QObject::disconnect(connection);

        EXPECT_EQ(m->IsMicroBlocked(), c.blocked);
        EXPECT_EQ(mutes, c.unmutes ? QList<bool>{false} : QList<bool>());
    }
}

TEST_F(BandwitdthManager, FileRateFromTheFileChannelRtt)
{
    C_TBandwitdthManager* m = WithController();
    m_main->SetTableRunning(true);
    m->Update();  // the first period only feeds the network state
    C_TNetworkObserver* file = m->GetObserver(C_TBandwitdthManager::kFile);
    // With limits of 10000 and 50000 the midpoint is 30000. It holds from RTT 80 to 1000, then the
    // target falls evenly to twice the minimum at 2000: at 1500 half of the 10000 is gone, which
    // leaves 25000, and at 1001 a thousandth, which leaves 29990. Past 2000 it drops to the
    // minimum without a slope.
    const struct
    {
        qint32 rtt;
        quint32 target;
    } cases[] = {
        {1500, 25000},  // 2.5 x minimum between rtt_low 1000 and rtt_max 2000
        {2001, 10000},  // above rtt_max: the minimum
        {2000, 20000},  // rtt_max itself: 2 x minimum
        {1001, 29990},
        {1000, 30000},  // rtt_low itself: the midpoint
        {500, 30000},
        {80, 30000},    // rtt_very_good itself: the midpoint
        {79, 50000},    // below: the maximum
        {50, 50000},
        {0, 50000},
    };
    for (const auto& c : cases) {
        // Clears what the row before left on the observer, so the target follows from this row's
        // RTT and limits alone.
        file->Reset();
        file->SetMinBitrate(10000);
        file->SetMaxBitrate(50000);
        file->SetRtt(c.rtt);
        // Long enough for a new period in each row; with less, the update would not regulate and
        // the target would not follow the RTT.
        m_clock->Advance(2501);
        m->Update();
        EXPECT_EQ(file->GetBitrate(), c.target) << c.rtt;
    }
}

TEST_F(BandwitdthManager, ProcessorLoadSetsAndClearsTheCpuFlags)
{
    C_TBandwitdthManager* m = Fresh();
    // A folder of the test's own takes the place of /proc, so the load is what the case writes and
    // not that of the machine.
    const QString root = TestSupport::HomeDir() + QStringLiteral("/proc");
    QDir().mkpath(root);
    C_TProcInfo::SetRoot(root);
    // The counters only grow, as those of /proc/stat do. The load is the busy share of the
    // difference between two readings.
    quint64 busy = 1000;
    quint64 idle = 1000;
    // A reading of the given load: the stat file moves by 100 ticks; -1 removes it.
    const auto read = [&](int load) {
        QFile stat(root + QStringLiteral("/stat"));
        if (load < 0) {
            // With the file gone the reading fails, which the manager treats as a load of -1.
            stat.remove();
        } else {
            busy += quint64(load);
            idle += quint64(100 - load);
            // A failed ASSERT returns from this lambda only, so the load is then not checked and
            // the case itself goes on.
            ASSERT_TRUE(stat.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The first number is user time and the fourth is idle time; the others stay at 0, so
            // these two alone make up the 100 ticks.
            stat.write(QStringLiteral("cpu  %1 0 0 %2 0 0 0 0 0 0\n").arg(busy).arg(idle).toLatin1());
            stat.close();
        }
        m->CheckCpuLoad();
    };

    // The flags hold between the thresholds: 99 sets stop, 85 keeps it and 50, below 82, clears
    // it. 95 sets only slow, and 99 after it adds stop without clearing slow. The 91 after the
    // failed reading already counts, so the failure did not discard the stored sample.
    const struct
    {
        int load;
        bool stop, slow;
    } readings[] = {
        {99, false, false},  // the first reading only stores its sample
        {99, true, false},   {85, true, false},  {50, false, false}, {95, false, true}, {99, true, true},
        {82, true, true},    // not below cpu_restart
        {-1, false, false},  // unreadable counts as -1
        {91, false, true},
    };
    for (const auto& r : readings) {
        read(r.load);
        EXPECT_EQ(C_TBandwitdthManager::IsCpuStop(), r.stop) << r.load;
        EXPECT_EQ(C_TBandwitdthManager::IsCpuSlow(), r.slow) << r.load;
    }

    // Reset clears both, and its next reading again only stores the sample.
    read(99);
    // Makes sure a flag is set before Reset, otherwise the checks after it would pass without
    // showing anything.
    ASSERT_TRUE(C_TBandwitdthManager::IsCpuStop());
    m->Reset();
    EXPECT_FALSE(C_TBandwitdthManager::IsCpuStop());
    EXPECT_FALSE(C_TBandwitdthManager::IsCpuSlow());
    // The same load that set the flag a moment ago has no effect here, because there is no earlier
    // sample to compare it with.
    read(99);
    EXPECT_FALSE(C_TBandwitdthManager::IsCpuStop());
    read(99);
    EXPECT_TRUE(C_TBandwitdthManager::IsCpuStop());
}

// The flags are read without an instance, but a new manager starts from none of them.
TEST_F(BandwitdthManager, ANewManagerStartsWithoutTheProcessorFlagsOfTheOneBefore)
{
    const QString root = TestSupport::HomeDir() + QStringLiteral("/proc");
    QDir().mkpath(root);
    C_TProcInfo::SetRoot(root);
    C_TBandwitdthManager* m = Fresh();
    // The first reading stores its sample; the second is 99 busy ticks of 100.
    for (const auto& [busy, idle] : {std::pair<int, int>{1000, 1000}, {1099, 1001}}) {
        QFile stat(root + QStringLiteral("/stat"));
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stat.write(QStringLiteral("cpu  %1 0 0 %2 0 0 0 0 0 0\n").arg(busy).arg(idle).toLatin1());
        stat.close();
        m->CheckCpuLoad();
    }
    // The flag has to be set while the first manager lives, or the checks on the second would
    // prove nothing.
    ASSERT_TRUE(C_TBandwitdthManager::IsCpuStop());
    C_TBandwitdthManager::Destroy();
    Fresh();
    EXPECT_FALSE(C_TBandwitdthManager::IsCpuStop());
    EXPECT_FALSE(C_TBandwitdthManager::IsCpuSlow());
}

// Video 80 / 160 kbps with the video channel's smoothed sending at 30000 bytes per second.
TEST_F(BandwitdthManager, ServerLimitsAndInclusion)
{
    C_TBandwitdthManager* m = WithController();
    C_TEventManager* events = m_main->GetEventManager();
    ASSERT_NE(events, nullptr);
    // Sends 30000 bytes once a second and updates twice a second for 16 seconds, so that the
    // smoothed rate has settled before the limits are tried. The ASSERT below stops the case if it
    // has not.
    for (qint64 t = 0; t <= 16000; t += 500) {
        if (t % 1000 == 0) m->AddDataUp(C_TBandwitdthManager::kVideo, 30000, 1000);
        m->Update();
        m_clock->Advance(500);
    }
    ASSERT_FLOAT_EQ(m->GetSmoothedBandwidthUp(C_TBandwitdthManager::kVideo), 30000.0f);
    ASSERT_FLOAT_EQ(m->GetSmoothedBandwidthUp(C_TBandwitdthManager::kAudio), 0.0f);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In the capping rows the logged cap is half the limit. It lowers the maximum but never below
    // the minimum: 15000 gives 7500, which ends at 10000, while 24000 gives 12000. A cap of 22500
    // lies above the maximum and changes nothing. -1 excludes and 0 includes the receiver again,
    // and other negative values do nothing.
    const struct
    {
        const char* name;
        double limit;
        quint64 sender;
        bool bypass;
        const char* log1;         // null: none
        const char* significant;  // null: none
        const char* warning;      // null: none
        // The event names the medium by number, 1 for audio and 10 for video, unlike the sender
        // ids 1 and 2 in the message.
        int eventMedium;          // 0: no event
        bool excluded;
        const char* video;
        const char* audio;
    } cases[] = {
        {"video cap", 15000, 2, false, "C_TBandwitdthManager::ReceiveServerLimitRate() Server limit video bitrate to 7500 byte/s",
         nullptr, nullptr, 0, false, "10000/10000/10000", "5000/5000/5000"},
        {"cap above the maximum", 45000, 2, false,
         "C_TBandwitdthManager::ReceiveServerLimitRate() Server limit video bitrate to 22500 byte/s", nullptr, nullptr, 0,
         false, "10000/20000/15000", "5000/5000/5000"},
        {"any sender but 1 is video", 24000, 0, false,
         "C_TBandwitdthManager::ReceiveServerLimitRate() Server limit video bitrate to 12000 byte/s", nullptr, nullptr, 0,
         false, "10000/12000/12000", "5000/5000/5000"},
        {"audio excluded", -1, 1, false, nullptr, "Exclude by server for receiving audio", nullptr, 1, true,
         "10000/20000/15000", "5000/5000/5000"},
        {"audio included", 0, 1, false, nullptr, "Include by server for receiving audio", nullptr, 1, false,
         "10000/20000/15000", "5000/5000/5000"},
        {"video excluded", -1, 2, false, nullptr, "Exclude by server for receiving video", nullptr, 10, true,
         "10000/20000/15000", "5000/5000/5000"},
        {"another negative value", -5, 2, false, nullptr, nullptr, nullptr, 0, false, "10000/20000/15000",
         "5000/5000/5000"},
        {"audio sends less than its minimum", 2000, 1, false, nullptr, nullptr, nullptr, 0, false, "10000/20000/15000",
         "5000/5000/5000"},
        {"bypassed: ignored without a log", -1, 1, true, nullptr, nullptr, nullptr, 0, false, "10000/20000/15000",
         "5000/5000/5000"},
        {"bypassed cap", 15000, 2, true, nullptr, nullptr, nullptr, 0, false, "10000/20000/15000", "5000/5000/5000"},
        {"not a number", nan, 2, false, nullptr, nullptr, "C_TBandwitdthManager::ReceiveServerLimitRate() invalid limit nan",
         0, false, "10000/20000/15000", "5000/5000/5000"},
        {"infinite", inf, 2, false, nullptr, nullptr, "C_TBandwitdthManager::ReceiveServerLimitRate() invalid limit inf",
         0, false, "10000/20000/15000", "5000/5000/5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the limits back to those of the ranges, so that a cap from one row does not carry
        // over into the next.
        m->ApplyKbps();
        m->SetBypassRegulation(c.bypass);
        // Posted events pile up over the rows, so a row is judged by how many were added.
        const int posted = events->GetPosted().size();
        TestSupport::TakeLogLines();
        S_TLimitBPEmiter message;
        message.m_targetBP = c.limit;
        message.m_senderId = c.sender;

        m->ReceiveServerLimitRate(&message);

        const QStringList lines = TestSupport::TakeLogLines();
        // The log is taken once and then searched for each level, since taking it for one level
        // would lose the lines of the others. The text starts after the level's closing bracket,
        // and trimming removes the line end.
        const auto at = [&lines](const char* level) {
            QStringList out;
            for (const QString& line : lines)
                if (line.contains(QStringLiteral(" <%1> ").arg(QLatin1String(level))))
                    out << line.mid(line.indexOf(QStringLiteral("> ")) + 2).trimmed();
            return out;
        };
        EXPECT_EQ(at("LOG1"), c.log1 ? QStringList{QString::fromLatin1(c.log1)} : QStringList());
        EXPECT_EQ(at("SIGNIFICANT"), c.significant ? QStringList{QString::fromLatin1(c.significant)} : QStringList());
        EXPECT_EQ(at("WARNING"), c.warning ? QStringList{QString::fromLatin1(c.warning)} : QStringList());
        const QList<TEvent> now = events->GetPosted();
        // Stops the case before last() is used on a list that did not grow.
        ASSERT_EQ(now.size(), posted + (c.eventMedium ? 1 : 0));
        if (c.eventMedium) {
            EXPECT_EQ(now.last().m_type, TScriptEvent::SetUnsufficientBandwidth);
            EXPECT_EQ(now.last().m_value, c.eventMedium);
            EXPECT_EQ(now.last().m_flag, c.excluded);
        }
        EXPECT_EQ(Limits(m, C_TBandwitdthManager::kVideo), c.video);
        EXPECT_EQ(Limits(m, C_TBandwitdthManager::kAudio), c.audio);
    }
    // With the bypass on, the message would be ignored anyway; switched off, the null pointer has
    // to be turned away by a check of its own. The case passes if the call returns.
    m->SetBypassRegulation(false);
    m->ReceiveServerLimitRate(nullptr);
}
