/*
 * Measures the client's traffic per channel and steers the audio, video and file rates from it.
 * The Configure methods clamp and store settings in kbps; ApplyKbps and Reset carry them to the
 * observers in bytes per second. Update, on the GUI thread, refreshes the observers and, while a
 * table runs, closes a period from time to time: it reports the network state, then regulates
 * media, file rate and processor flags. Regulate judges loss and round trip against the previous
 * periods, so the order of its steps matters. Server limits arrive separately and move a medium's
 * maximum.
 */
#include "c_tbandwitdthmanager.h"

#include "c_taudiomanager.h"
#include "c_tclock.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_tprocotolservermanager.h"
#include "c_troom.h"
#include "c_tcalltrace.h"
#include "c_tsingleton.h"
#include "c_tvideomanager.h"
#include "i_tadmingui.h"
#include "i_tvideocapturedevice.h"
#include "s_tlimitbpemiter.h"
#include "tchannels.h"
#include "tconfoptions.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"
#include "tsystemutils.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {
constexpr quint32 kSegmentBytes = 1468;

// A clock reading below zero becomes 0, because the unsigned period arithmetic in Update would
// take it for a huge time.
quint64 BandwidthNowMs()
{
    const qint64 now = C_TClock::MonotonicMs();
    return now > 0 ? quint64(now) : 0;
}

// One kbit/s is 1000 / 8 = 125 bytes per second, so the lowest rate the setters allow, 5 kbps,
// becomes 625. Zero and negative rates give 0 instead of wrapping to a huge unsigned value.
quint32 Kbps(int kbps)
{
    return kbps > 0 ? quint32(kbps) * 125u : 0u;
}

// Adds the overhead once per started segment: 3000 bytes make 3000 / 1468 + 1 = 3 segments, so
// with 52 bytes of overhead each the result is 3156. An empty payload still counts one segment.
// The sum is made in 64 bits and capped, so a size near the 32-bit limit cannot wrap to a small
// one.
quint32 WireSize(quint32 size, quint32 overheadPerSegment)
{
    const quint64 segments = size == kSegmentBytes ? 1 : size / kSegmentBytes + 1;
    return quint32(std::min<quint64>(size + segments * overheadPerSegment, 0xFFFFFFFFu));
}

// "C_TBandwitdthManager::<setter>() > " and the values, "name value" pairs joined by " / ";
// a value without a name stands alone.
void LogSetting(const char* setter, std::initializer_list<std::pair<const char*, QString>> values)
{
    QStringList parts;
    for (const auto& value : values)
        parts << (value.first ? QLatin1String(value.first) + QLatin1Char(' ') + value.second : value.second);
    TLOG1(QStringLiteral("C_TBandwitdthManager::") + QLatin1String(setter) + QStringLiteral("() > ") +
          parts.join(QStringLiteral(" / ")));
}

QString N(int value)
{
    return QString::number(value);
}
}

void C_TBandwitdthManager::Create()
{
    C_TSingleton<C_TBandwitdthManager>::Create();
}

C_TBandwitdthManager* C_TBandwitdthManager::GetInstance()
{
    return C_TSingleton<C_TBandwitdthManager>::Get();
}

void C_TBandwitdthManager::Destroy()
{
    C_TSingleton<C_TBandwitdthManager>::Destroy();
}

C_TBandwitdthManager::C_TBandwitdthManager()
{
    // The processor flags are read without an instance, but they are a manager's readings: a
    // new manager starts from none, not from the flags its predecessor left.
    s_cpuSlow = false;
    s_cpuStop = false;
    // Bypassed until a real range is configured; the default webcam range is one.
    m_bypassRegulation = true;
    // The defaults pass through the same setters as later settings, so they are clamped too. The
    // bypass flag has to be set before this point, because the range setters below clear it.
    const S_TBandwidthConfig& config = kDefaults;
    ConfigureScreenSharingCompression(config.m_screenSharingQuality);
    ConfigureImageCompression(config.m_imageQuality);
    ConfigureAudioKbps(config.m_minAudioKbps, config.m_maxAudioKbps);
    ConfigureWebcamKbps(config.m_minWebcamKbps, config.m_maxWebcamKbps);
    ConfigureHDVideoKbps(config.m_minHDVideoKbps, config.m_maxHDVideoKbps);
    ConfigureWebcamResolution(config.m_webcamWidth, config.m_webcamHeight);
    ConfigureWebcamShutdown(config.m_webcamRttStop, config.m_webcamRttRestart);
    ConfigureWebcamShutdownCPU();
    ConfigureDocumentFormat(QString::fromLatin1(config.m_documentFormat));
    ConfigreUDPMaxLossUp(config.m_udpMaxLossUp);
    ConfigureTCPDrop(config.m_tcpRttStartDrop, config.m_tcpRttStop, config.m_tcpStopDuration, config.m_tcpResetPeriod);
    ConfigureFileRttChanges(config.m_fileRttVeryGood, config.m_fileRttLow, config.m_fileRttMax);
    ConfigureFileKbps(config.m_minFileKbps, config.m_maxFileKbps);
    // The kbps setters only store their values; without this last step the observers would start
    // without the configured ranges. The same holds later: a changed range reaches the observers
    // with the next ApplyKbps or Reset.
    ApplyKbps();
}

C_TBandwitdthManager::~C_TBandwitdthManager()
{
    // The controller's tests follow its shutdown order through the trace.
    TTRACE(QStringLiteral("C_TBandwitdthManager::~C_TBandwitdthManager"));
}

// ---- channels ------------------------------------------------------------------------

C_TNetworkObserver* C_TBandwitdthManager::GetObserver(int channel)
{
    // Points into the manager's own array, so the caller must not delete the observer or keep it
    // beyond the manager's life. A channel out of range gives nullptr.
    return At(channel);
}

// The one range check behind the per-channel methods: they pass any number here and act on the
// observer only when the result is not null.
const C_TNetworkObserver* C_TBandwitdthManager::At(int channel) const
{
    return channel >= 0 && channel < kChannelCount ? &m_observers[channel] : nullptr;
}

C_TNetworkObserver* C_TBandwitdthManager::At(int channel)
{
    return channel >= 0 && channel < kChannelCount ? &m_observers[channel] : nullptr;
}

// Maps a connection's channel kind to the observer that counts its traffic. Logical and
// application traffic share one observer, and a kind not named here is counted as HTTP, so the
// result is a valid index for any input.
int C_TBandwitdthManager::ObserverIndexForKind(int kind)
{
    switch (kind) {
    case TChannel::kLogical:
    case TChannel::kApplication:
        return kLogical;
    case TChannel::kAudio:
        return kAudio;
    case TChannel::kVideo:
        return kVideo;
    case TChannel::kFile:
        return kFile;
    case TChannel::kContact:
        return kContact;
    default:
        return kHttp;
    }
}

// Media and stream traffic differ only in the overhead per segment: a payload of 1000 bytes counts
// as 1052 here and as 1064 in GetStreamWireSize.
quint32 C_TBandwitdthManager::GetMediaWireSize(quint32 size)
{
    return WireSize(size, 52);
}

quint32 C_TBandwitdthManager::GetStreamWireSize(quint32 size)
{
    return WireSize(size, 64);
}

// ---- settings --------------------------------------------------------------------------

void C_TBandwitdthManager::ConfigureScreenSharingCompression(int quality)
{
    m_screenSharingQuality = std::clamp(quality, 1, 100);
    LogSetting("ConfigureScreenSharingCompression", {{nullptr, N(m_screenSharingQuality)}});
}

void C_TBandwitdthManager::ConfigureImageCompression(int quality)
{
    // Unlike the screen sharing quality, this one may be -1, and that value is kept as it is.
    m_imageQuality = std::clamp(quality, -1, 100);
    LogSetting("ConfigureImageCompression", {{nullptr, N(m_imageQuality)}});
}

void C_TBandwitdthManager::ConfigureAudioKbps(int min, int max)
{
    m_min_audio_kbps = std::clamp(min, 5, 1000);
    // A maximum below the minimum is raised to it, so (200, 50) is stored as 200 and 200. Later
    // code can rely on an ordered range.
    m_max_audio_kbps = std::max(std::clamp(max, 5, 1000), m_min_audio_kbps);
    // This clears the bypass and never sets it: once a real range has been given, a later fixed
    // range through this setter does not switch regulation off again.
    if (m_min_audio_kbps != m_max_audio_kbps) m_bypassRegulation = false;
    LogSetting("ConfigureAudioKbps", {{"m_min_audio_kbps", N(m_min_audio_kbps)}, {"m_max_audio_kbps", N(m_max_audio_kbps)}});
}

void C_TBandwitdthManager::ConfigureWebcamKbps(int min, int max)
{
    m_min_video_kbps = std::clamp(min, 5, 10000);
    m_max_video_kbps = std::max(std::clamp(max, 5, 10000), m_min_video_kbps);
    if (m_min_video_kbps != m_max_video_kbps) m_bypassRegulation = false;
    LogSetting("ConfigureWebcamKbps", {{"m_min_video_kbps", N(m_min_video_kbps)}, {"m_max_video_kbps", N(m_max_video_kbps)}});
}

void C_TBandwitdthManager::ConfigureHDVideoKbps(int min, int max)
{
    // ApplyKbps takes the video range from the webcam setting; from this one, Reset uses the
    // maximum as the upper end that video moves back toward.
    m_min_videoHD_kbps = std::clamp(min, 5, 10000);
    m_max_videoHD_kbps = std::max(std::clamp(max, 5, 10000), m_min_videoHD_kbps);
    if (m_min_videoHD_kbps != m_max_videoHD_kbps) m_bypassRegulation = false;
    LogSetting("ConfigureHDVideoKbps",
               {{"m_min_videoHD_kbps", N(m_min_videoHD_kbps)}, {"m_max_videoHD_kbps", N(m_max_videoHD_kbps)}});
}

void C_TBandwitdthManager::ConfigureWebcamResolution(int width, int height)
{
    m_webcamWidth = std::clamp(width, 160, 4096);
    m_webcamHeight = std::clamp(height, 120, 4096);
    LogSetting("ConfigureWebcamResolution", {{"webcamWidth", N(m_webcamWidth)}, {"webcamHeight", N(m_webcamHeight)}});
}

void C_TBandwitdthManager::ConfigureWebcamShutdown(int rttStop, int rttRestart)
{
    m_rtt_stop = std::clamp(rttStop, 500, 10000);
    // Regulate lowers this threshold as restart attempts add up, and Reset leaves it lowered.
    // Configuring it again puts it back and makes restarts easier.
    m_rtt_restart = std::clamp(rttRestart, 25, 1000);
    LogSetting("ConfigureWebcamShutdown", {{"rtt_stop", N(m_rtt_stop)}, {"rtt_restart", N(m_rtt_restart)}});
}

void C_TBandwitdthManager::ConfigureWebcamShutdownCPU()
{
    // These three take no arguments: calling this brings back the defaults, which CheckCpuLoad
    // compares the load with.
    m_cpu_stop = kDefaults.m_cpuStop;
    m_cpu_slow = kDefaults.m_cpuSlow;
    m_cpu_restart = kDefaults.m_cpuRestart;
    LogSetting("ConfigureWebcamShutdownCPU",
               {{"cpu_stop", N(m_cpu_stop)}, {"cpu_slow", N(m_cpu_slow)}, {"cpu_restart", N(m_cpu_restart)}});
}

void C_TBandwitdthManager::ConfigureDocumentFormat(const QString& format)
{
    // Case does not matter, as the upper-case form is both compared and stored. An unknown format
    // leaves the current one in force, and the log then shows that one, not the rejected text.
    const QString upper = format.toUpper();
    if (upper == QLatin1String("JPG") || upper == QLatin1String("PNG") || upper == QLatin1String("AUTO")) {
        C_TMutexLocker lock(&m_documentFormatMutex);
        m_documentFormat = upper;
    }
    LogSetting("ConfigureDocumentFormat", {{nullptr, GetDocumentFormat()}});
}

void C_TBandwitdthManager::ConfigreUDPMaxLossUp(int percent)
{
    m_udpMaxLossUp = std::clamp(percent, 1, 50);
    LogSetting("ConfigreUDPMaxLossUp", {{nullptr, N(m_udpMaxLossUp)}});
}

void C_TBandwitdthManager::ConfigureTCPDrop(int rttStartDrop, int rttStop, int stopDuration, int resetPeriod)
{
    m_rtt_start_drop = std::clamp(rttStartDrop, 1000, 10000);
    // Kept apart from m_rtt_stop, which belongs to the webcam shutdown. The four values set here
    // play no part in Regulate; GetTCPDrop hands them out.
    m_tcp_rtt_stop = std::clamp(rttStop, 1500, 15000);
    m_stop_duration = std::clamp(stopDuration, 50, 2000);
    m_reset_period = std::clamp(resetPeriod, 1000, 60000);
    LogSetting("ConfigureTCPDrop", {{"rtt_start_drop", N(m_rtt_start_drop)},
                                    {"rtt_stop", N(m_tcp_rtt_stop)},
                                    {"stop_duration", N(m_stop_duration)},
                                    {"reset_period", N(m_reset_period)}});
}

void C_TBandwitdthManager::ConfigureFileRttChanges(int rttVeryGood, int rttLow, int rttMax)
{
    // The three are clamped separately, so low may end up above max. UpdateFileRate tests max
    // first, and its sliding step is then never reached: with low 5000 and max 1500, a round trip
    // over 1500 takes the minimum and one up to 1500 is below low.
    m_rtt_very_good = std::clamp(rttVeryGood, 20, 10000);
    m_rtt_low = std::clamp(rttLow, 500, 10000);
    m_rtt_max = std::clamp(rttMax, 1500, 15000);
    LogSetting("ConfigureFileRttChanges",
               {{"rtt_very_good", N(m_rtt_very_good)}, {"rtt_low", N(m_rtt_low)}, {"rtt_max", N(m_rtt_max)}});
}

void C_TBandwitdthManager::ConfigureFileKbps(int min, int max)
{
    // The range does not touch the bypass flag: UpdateFileRate follows it whether media regulation
    // is bypassed or not. The maximum may go up to 25000 kbps, the minimum only to 10000.
    m_minFileKbps = std::clamp(min, 5, 10000);
    m_maxFileKbps = std::max(std::clamp(max, 5, 25000), m_minFileKbps);
}

void C_TBandwitdthManager::GetWebcamResolution(int& width, int& height) const
{
    width = m_webcamWidth;
    height = m_webcamHeight;
}

void C_TBandwitdthManager::GetTCPDrop(int& rttStartDrop, int& rttStop, int& stopDuration, int& resetPeriod) const
{
    rttStartDrop = m_rtt_start_drop;
    rttStop = m_tcp_rtt_stop;
    stopDuration = m_stop_duration;
    resetPeriod = m_reset_period;
}

void C_TBandwitdthManager::GetWebcamShutdown(int& rttStop, int& rttRestart) const
{
    rttStop = m_rtt_stop;
    rttRestart = m_rtt_restart;
}

void C_TBandwitdthManager::GetFileRttChanges(int& rttVeryGood, int& rttLow, int& rttMax) const
{
    rttVeryGood = m_rtt_very_good;
    rttLow = m_rtt_low;
    rttMax = m_rtt_max;
}

void C_TBandwitdthManager::GetCpuThresholds(int& stop, int& slow, int& restart) const
{
    stop = m_cpu_stop;
    slow = m_cpu_slow;
    restart = m_cpu_restart;
}

// ---- rates -----------------------------------------------------------------------------

void C_TBandwitdthManager::ApplyKbps()
{
    // The controller's tests count the applications through the trace.
    TTRACE(QStringLiteral("C_TBandwitdthManager::ApplyKbps"));
    m_webcamRateShare = 1.0f;
    m_otherVideoRateShare = 0.0f;
    // Each medium starts in the middle of its range: 50 to 150 kbps becomes 6250 to 18750 bytes
    // per second with a target of 12500.
    const auto apply = [this](int channel, int minKbps, int maxKbps) {
        C_TNetworkObserver& observer = m_observers[channel];
        const quint32 minimum = Kbps(minKbps);
        const quint32 maximum = Kbps(maxKbps);
        observer.SetMinBitrate(minimum);
        observer.SetMaxBitrate(maximum);
        observer.SetBitrate((minimum + maximum) / 2);
    };
    apply(kVideo, m_min_video_kbps, m_max_video_kbps);
    apply(kAudio, m_min_audio_kbps, m_max_audio_kbps);
    apply(kFile, m_minFileKbps, m_maxFileKbps);
}

// Clears the readings and the regulation's history, but moves the rates only halfway from where
// they stand to the configured values, so what was learned about the link is not lost at once. The
// peak in m_peakBandwidthUp is kept as well.
void C_TBandwitdthManager::Reset()
{
    for (int channel = kLogical; channel <= kVideo; ++channel) m_observers[channel].Reset();
    // Puts the range in order before the averaging below: a maximum or target under the minimum
    // would otherwise be carried into the new values.
    for (int channel : {int(kVideo), int(kAudio)}) {
        C_TNetworkObserver& observer = m_observers[channel];
        if (observer.GetMaxBitrate() < observer.GetMinBitrate()) observer.SetMaxBitrate(observer.GetMinBitrate());
        if (observer.GetBitrate() < observer.GetMinBitrate()) observer.SetBitrate(observer.GetMinBitrate());
    }
    s_cpuSlow = false;
    s_cpuStop = false;
    m_webcamRateShare = 1.0f;
    m_otherVideoRateShare = 0.0f;

    // Video comes back toward the HD maximum; audio and file take the midpoint in kbps.
    const quint32 videoMin = Kbps(m_min_video_kbps);
    const quint32 videoMax = Kbps(m_max_videoHD_kbps);
    MoveHalfwayBack(kVideo, videoMin, videoMax, (videoMin + videoMax) / 2);
    // The midpoint is halved in whole kbps before the conversion: 5 and 10 kbps give 7, or 875
    // bytes per second, where halving the bytes, as for video, would give 937.
    MoveHalfwayBack(kAudio, Kbps(m_min_audio_kbps), Kbps(m_max_audio_kbps),
                    Kbps((m_min_audio_kbps + m_max_audio_kbps) / 2));
    MoveHalfwayBack(kFile, Kbps(m_minFileKbps), Kbps(m_maxFileKbps), Kbps((m_minFileKbps + m_maxFileKbps) / 2));

    // With zero here the next Update sees a long period behind it and closes one as soon as the
    // clock itself has passed kPeriodMs. m_skipFirstPeriod then keeps that period from being
    // judged.
    m_lastPeriodTime = 0;
    m_previousLoss = 0.0f;
    m_previousRtt = 0;
    m_previousBad = false;
    m_previousPreviousBad = false;
    m_goodPeriods = 0;
    m_skipFirstPeriod = true;
    m_webcamStoppedByRtt = false;
    m_webcamDisabled = false;
    m_micBlocked = false;
    m_restartCount = 0;
    m_firstCpuSample = true;
}

// Averages each rate with its configured value: a current minimum of 10000 and a configured one of
// 6250 give 8125. A second call would halve the remaining distance again. The sums are made in 64
// bits, as two 32-bit rates can exceed 32 bits.
void C_TBandwitdthManager::MoveHalfwayBack(int channel, quint32 minimum, quint32 maximum, quint32 midpoint)
{
    C_TNetworkObserver& observer = m_observers[channel];
    const quint64 currentMin = observer.GetMinBitrate();
    const quint64 currentMax = observer.GetMaxBitrate();
    const quint64 currentTarget = observer.GetBitrate();
    observer.SetMinBitrate(quint32((currentMin + minimum) / 2));
    observer.SetMaxBitrate(quint32((currentMax + maximum) / 2));
    observer.SetBitrate(quint32((currentTarget + midpoint) / 2));
}

void C_TBandwitdthManager::Update()
{
    TASSERT_GUI_THREAD();
    ++m_updateCount;
    // The observers advance on each call, with or without a table, so that their readings are
    // current when a table starts. The steps further down need a running table.
    for (C_TNetworkObserver& observer : m_observers) observer.Update();

    C_TMain* main = C_TMain::Get();
    if (!main || !main->IsTableRunning()) return;

    const quint64 now = BandwidthNowMs();
    // Counts from the start of the current period. A webcam shutdown happens inside Regulate, just
    // after m_lastPeriodTime was set, so this is also the time since the microphone was muted. A
    // clock that has not moved on gives 0 instead of an unsigned wrap.
    const quint64 sincePeriod = now > m_lastPeriodTime ? now - m_lastPeriodTime : 0;
    // The microphone muted at a webcam shutdown comes back half a second later, unless the
    // user had it off.
    if (m_micBlocked && sincePeriod > kDefaults.m_microReleaseMs &&
        main->GetConfOption(TConfOption::SAVED_MICRO) != 0) {
        C_TAudioManager* audio = main->GetAudioManager();
        if (audio && audio->HasEngine()) emit audio->S_MuteMicro(false);
        // Cleared even when no audio engine was there to take the signal, so the release is tried
        // once per shutdown and not on each later call.
        m_micBlocked = false;
    }

    if (sincePeriod <= kPeriodMs) return;
    // Set before the early return below, or the skipped first period would not start a new one and
    // the next call would be judged at once.
    m_lastPeriodTime = now;
    UpdateNetworkState();
    // The first period after creation or a reset has no history to judge from.
    if (m_skipFirstPeriod) {
        // The network state has been reported by now; only the judging is left out. The history
        // stays at zero, so the next period is compared with no loss and with no bad period before
        // it.
        m_skipFirstPeriod = false;
        return;
    }
    Regulate();
    UpdateFileRate();
    CheckCpuLoad();
}

void C_TBandwitdthManager::UpdateNetworkState()
{
    C_TMain* main = C_TMain::Get();
    C_TNetworkState* state = main ? main->GetNetworkState() : nullptr;
    if (!state) return;
    state->AddRtt(GetMeanRtt());
    // Averages both directions and halves the result, which makes it a quarter of their sum: 4
    // down and 2 up give 1.5. GetLossDown and GetLossUp are themselves sums over channels.
    state->AddLoss((GetLossDown() * 0.5f + GetLossUp() * 0.5f) * 0.5f);
    state->AddReceiveRate(GetBandwidthDownLastSecond());
    state->AddSendRate(GetBandwidthUpLastSecond());
}

// Picks the file rate anew in each period from the file channel's round trip alone, without a
// memory of earlier targets: a long round trip falls back toward the minimum, a very short one
// gets the maximum, and the span between very good and low gets the middle of the range.
void C_TBandwitdthManager::UpdateFileRate()
{
    C_TNetworkObserver& file = m_observers[kFile];
    const qint32 rtt = file.GetRtt();
    const double minimum = file.GetMinBitrate();
    const double maximum = file.GetMaxBitrate();
    double target;
    // With low 1000, max 3000 and a minimum of 10000, a round trip of 2000 gives (3 - 1000 / 2000)
    // x 10000 = 25000. The factor slides from 3 just above low to 2 at max, and beyond max the
    // rate drops to the minimum itself.
    if (rtt > m_rtt_max)
        target = minimum;
    else if (rtt > m_rtt_low)  // here m_rtt_low < rtt <= m_rtt_max: no division by zero
        target = (3.0 - double(rtt - m_rtt_low) / double(m_rtt_max - m_rtt_low)) * minimum;
    else if (rtt < m_rtt_very_good)
        target = maximum;
    else
        target = (minimum + maximum) * 0.5;
    file.SetBitrate(quint32(target));
}

// Judges the period, lowers or raises one medium's target, passes the audio target to the engine,
// then decides whether the webcam has to stop or may come back.
void C_TBandwitdthManager::Regulate()
{
    // The bypass covers the whole method, so with fixed rates the webcam shutdown and the audio
    // engine's target are left out as well.
    if (m_bypassRegulation) return;
    const S_TBandwidthConfig& config = kDefaults;
    C_TNetworkObserver& audio = m_observers[kAudio];
    C_TNetworkObserver& video = m_observers[kVideo];

    // Badness: rising or high upstream loss, worsened by a rising round trip after bad periods.
    const float loss = audio.GetLossUp() + video.GetLossUp();
    const float meanRtt = GetMeanRtt();
    int badness = 0;
    // Loss counts when it both passes the lower threshold and grows, or when it passes the upper
    // one even while falling. The weight depends on the run of bad periods: 1 for the first, 2 for
    // the second, 3 from the third on.
    if ((loss > config.m_lossRising && loss > m_previousLoss) || loss > config.m_lossBad) {
        badness = !m_previousBad ? 1 : (!m_previousPreviousBad ? 2 : 3);
        TLOG1(QStringLiteral("== BITRATE == Loss increase "));
    }
    // A growing round trip cannot start a bad run, since it needs a bad period before it, but it
    // can prolong one. It adds 1 or 2, so together with loss the badness reaches at most 3 + 2 =
    // 5.
    if (meanRtt > float(qint64(m_previousRtt) + config.m_rttRise) && m_previousBad) {
        badness += m_previousPreviousBad ? 2 : 1;
        TLOG1(QStringLiteral("== BITRATE == RTT increase "));
    }
    // The older flag is moved first: in the other order both would hold this period's verdict and
    // the run of bad periods would be lost. The tests above need the old values, so this must stay
    // below them.
    m_previousPreviousBad = m_previousBad;
    m_previousBad = badness != 0;
    m_previousLoss = loss;
    m_previousRtt = qint32(meanRtt);

    C_TMain* main = C_TMain::Get();
    if (badness != 0) {
        m_goodPeriods = 0;
        DecreaseRates(badness);
    } else {
        // A period counts as good only while someone receives what this client sends, and it
        // sends more than the media minimums.
        const C_TProcotolServerManager* servers = C_TSingleton<C_TProcotolServerManager>::Get();
        if (servers && servers->GetConnectedUsers() > 1 &&
            audio.GetUpload() + video.GetUpload() > float(audio.GetMinBitrate()) + float(video.GetMinBitrate()))
            ++m_goodPeriods;
        // A period with no loss but too little sending neither counts nor clears the count; a bad
        // one clears it. IncreaseRates starts the count again, so each step up needs its own run
        // of good periods.
        if (m_goodPeriods > config.m_goodPeriodsToRaise) {
            // Brought up to date before IncreaseRates, which measures a planned step against this
            // peak. What is being sent right now has evidently been possible.
            m_peakBandwidthUp = std::max(m_peakBandwidthUp, GetBandwidthUp());
            IncreaseRates();
        }
    }

    C_TAudioManager* audioManager = main ? main->GetAudioManager() : nullptr;
    const bool engine = audioManager && audioManager->HasEngine();
    // The rate is unsigned and the parameter an int. The cap of INT_MAX / 8 keeps the value
    // positive, and it would still fit an int when turned into bits.
    if (engine) audioManager->SetTargetBitrate(int(std::min<quint32>(audio.GetBitrate(), quint32(INT_MAX / 8))));

    // Webcam shutdown while the round trip is too long or the back end disables webcams.
    const C_TNoluBE* backEnd = C_TNoluBE::Get();
    const bool webcamsDisabled = backEnd && backEnd->GetBEConf().m_disableWebcams;
    const qint32 videoRtt = video.GetRtt();
    // The mean can hide a slow video channel behind quicker ones, so the video round trip is
    // tested on its own as well. Either one over the limit is enough.
    if (meanRtt > float(m_rtt_stop) || videoRtt > m_rtt_stop || webcamsDisabled) {
        // The shutdown work runs once, at the change of state. Repeating it would overwrite the
        // saved microphone and webcam options with those of the shut-down state.
        if (!m_webcamStoppedByRtt) {
            m_webcamStoppedByRtt = true;
            m_micBlocked = true;
            if (main) {
                // Kept for the restart; the option setter writes here while the blocks hold.
                main->SetConfString(MakeConfKey(TConfOption::SAVED_MICRO),
                                    QString::number(main->GetConfOption(TConfOption::MICRO_ENABLE)));
                main->SetConfString(MakeConfKey(TConfOption::SAVED_WEBCAM),
                                    QString::number(main->GetConfOption(TConfOption::WEBCAM_ENABLE)));
                if (engine) emit audioManager->S_MuteMicro(true);
                if (C_TRoom* room = main->GetRoom()) room->SendVideoReceive(false);
                C_TVideoManager* videoManager = main->GetVideoManager();
                if (I_TVideoCaptureDevice* webcam =
                        videoManager ? videoManager->GetDevice(I_TVideoCaptureDevice::kOwnWebcam) : nullptr)
                    webcam->StopCapture();
            }
            if (C_TNoluBE* log = C_TNoluBE::Get())
                log->LogInfo(QStringLiteral("WEBCAM_SHUTDOWN"), QStringLiteral("rtt ") + QString::number(meanRtt, 'g', 6),
                             true);
            // Both media go straight to their configured minimums, without the gradual steps of
            // DecreaseRates, and climb back from there through IncreaseRates.
            audio.SetBitrate(Kbps(m_min_audio_kbps));
            video.SetBitrate(Kbps(m_min_video_kbps));
        }
        // Outside the block above, so the window is told again in each period while the cause
        // lasts.
        if (main) main->SendToGUI(TGuiMessage::CORE_VIDEO_RECEIVE, 1, QString());
    }

    // Between the restart and the stop threshold nothing changes, which keeps the webcam from
    // switching on and off around a single limit. The mean is tested here and the video round trip
    // in TryRestartWebcam; an attempt refused there counts as an attempt too.
    if (m_webcamStoppedByRtt && meanRtt < float(m_rtt_restart) && !webcamsDisabled) {
        TryRestartWebcam();
        // Every third attempt lowers the threshold: a link whose restarts keep failing is
        // tried less and less readily.
        if (++m_restartCount % config.m_restartsPerRttStep == 0) m_rtt_restart -= config.m_restartRttStep;
    }
}

// Lowers one medium per call. Video gives way first, and audio is touched only once video is down
// at its minimum, so speech suffers last.
void C_TBandwitdthManager::DecreaseRates(int badness)
{
    const S_TBandwidthConfig& config = kDefaults;
    TLOG1(QStringLiteral("DecreaseRates badness is ") + N(badness) + QStringLiteral(" - (0 is Ok 5 is really bad)"));
    // A heavy overload also lowers the remembered peak, so that later raises are refused earlier
    // than before.
    if (badness > config.m_peakCutBadness) m_peakBandwidthUp -= config.m_peakCut;
    // The cut grows in step with the badness: were the divisor 20, a badness of 3 would leave 0.85
    // of the target.
    const float factor = 1.0f - float(badness) / config.m_badnessDivisor;
    // Single precision, as the targets are kept: 15000 x 0.9 is 13500, not 13499.
    const auto lowered = [factor](const C_TNetworkObserver& observer) {
        const float scaled = std::max(float(observer.GetBitrate()) * factor, 0.0f);
        // 4294967040 is the largest float below 2^32. Capping there keeps the conversion to
        // quint32 defined, and the outer maximum stops the target at the channel's minimum.
        return std::max(observer.GetMinBitrate(), quint32(std::min(scaled, 4294967040.0f)));
    };
    C_TNetworkObserver& video = m_observers[kVideo];
    if (video.GetBitrate() > video.GetMinBitrate()) {
        video.SetBitrate(lowered(video));
        TLOG1(QStringLiteral("==BITRATE== Decrease Video ") + QString::number(video.GetBitrate()));
    } else {
        C_TNetworkObserver& audio = m_observers[kAudio];
        audio.SetBitrate(lowered(audio));
        TLOG1(QStringLiteral("==BITRATE== Decrease Audio ") + QString::number(audio.GetBitrate()));
    }
}

// The reverse order of DecreaseRates: audio is raised to its maximum first, and video gets its
// turn after that. One call takes at most one step, and only if the expected sending stays within
// the peak seen so far.
void C_TBandwitdthManager::IncreaseRates()
{
    const S_TBandwidthConfig& config = kDefaults;
    m_goodPeriods = 0;
    const float sending = GetBandwidthUp();
    C_TNetworkObserver& audio = m_observers[kAudio];
    C_TNetworkObserver& video = m_observers[kVideo];
    // The sending a raised target would add: the medium's share scaled by the step.
    const auto projected = [sending](const C_TNetworkObserver& observer, quint32 step) {
        const quint32 target = observer.GetBitrate();
        return target ? float(step) / float(target) * observer.GetSmoothedBandwidthUp() + sending : sending;
    };
    if (audio.GetBitrate() < audio.GetMaxBitrate()) {
        if (projected(audio, config.m_audioStep) > m_peakBandwidthUp) {
            TLOG1(QStringLiteral("==BITRATE== No IncreaseRates sound, already at max bandwidth available ") +
                  QString::number(m_peakBandwidthUp));
            // A refusal lifts the peak a little, so repeated refusals in good periods end in a
            // raise. Without this the rates could never go beyond what was once reached.
            m_peakBandwidthUp += config.m_peakRefusalRaise;
        } else {
            // Added in 64 bits and capped at the maximum, so the last step may be shorter than the
            // others and the sum cannot wrap.
            audio.SetBitrate(quint32(std::min<quint64>(quint64(audio.GetBitrate()) + config.m_audioStep,
                                                       audio.GetMaxBitrate())));
            TLOG1(QStringLiteral("==BITRATE== Increase Audio ") + QString::number(audio.GetBitrate()));
        }
    } else if (projected(video, config.m_videoStep) > m_peakBandwidthUp) {
        TLOG1(QStringLiteral("No IncreaseRates video, already at max bandwidth available ") +
              QString::number(m_peakBandwidthUp));
        m_peakBandwidthUp += config.m_peakRefusalRaise;
    } else {
        video.SetBitrate(
            quint32(std::min<quint64>(quint64(video.GetBitrate()) + config.m_videoStep, video.GetMaxBitrate())));
        TLOG1(QStringLiteral("==BITRATE== Increase Video ") + QString::number(video.GetBitrate()));
    }
}

// Ends the shutdown if the video round trip is below the restart threshold too; otherwise the
// state stays and Regulate tries again in a later period. The microphone is not handled here:
// Update releases it on its own timer.
bool C_TBandwitdthManager::TryRestartWebcam()
{
    if (!(m_rtt_restart > m_observers[kVideo].GetRtt())) return false;
    m_webcamStoppedByRtt = false;
    C_TMain* main = C_TMain::Get();
    if (!main) return true;
    I_TAdminGUI* gui = main->GetGUI();
    // The room is asked for video again only while the window shows it.
    if (gui && gui->IsVideoVisible()) {
        if (C_TRoom* room = main->GetRoom()) room->SendVideoReceive(true);
    }
    // The webcam comes back only when it was on at the shutdown.
    if (main->GetConfOption(TConfOption::SAVED_WEBCAM) != 0) main->SetConfOption(TConfOption::WEBCAM_ENABLE, 1);
    return true;
}

void C_TBandwitdthManager::CheckCpuLoad()
{
    // Shares its previous sample with the controller's own processor-load reading.
    const int load = GetCPUUsage();
    // The load is measured against a previous sample, so the first reading after a reset is
    // dropped. The call above still has to be made, as it leaves the sample that the next one
    // starts from.
    if (m_firstCpuSample) {
        m_firstCpuSample = false;
        return;
    }
    // The flags are set above their thresholds and cleared together below the restart value. A
    // load in between changes nothing, so a stop stays in force while the load falls through the
    // slow range.
    if (load > m_cpu_stop) {
        s_cpuStop = true;
    } else if (load > m_cpu_slow) {
        s_cpuSlow = true;
    } else if (load < m_cpu_restart) {
        s_cpuSlow = false;
        s_cpuStop = false;
    }
}

// Turns a server's limit on what a medium sends into a new maximum for its target. The message has
// two uses: -1 and 0 are on and off marks handled by ApplyServerInclusion, and positive values are
// limits.
void C_TBandwitdthManager::ReceiveServerLimitRate(const S_TLimitBPEmiter* message)
{
    if (!message || m_bypassRegulation) return;
    ApplyServerInclusion(message);
    const double limitBP = message->m_targetBP;
    // NaN passes no comparison, so it is caught here with the infinities, not taken for a
    // value without a limit.
    if (!std::isfinite(limitBP)) {
        TLOG_WARNING(QStringLiteral("C_TBandwitdthManager::ReceiveServerLimitRate() invalid limit ") +
                     QString::number(limitBP));
        return;
    }
    // The marks -1 and 0 have done their work above and end here, as does any other negative
    // value.
    if (!(limitBP > 0.0)) return;
    // A sender id of 1 stands for audio; any other is taken as video.
    const bool audio = message->m_senderId == 1;

    C_TNetworkObserver& observer = m_observers[audio ? kAudio : kVideo];
    const int minKbps = audio ? m_min_audio_kbps : m_min_video_kbps;
    const int maxKbps = audio ? m_max_audio_kbps : m_max_video_kbps;
    // Below its minimum the medium sends too little for the cap to say anything (and the
    // minimum is at least 625 bytes per second, so the division below is safe).
    const float sending = observer.GetSmoothedBandwidthUp();
    if (sending < float(Kbps(minKbps))) return;

    // The limit applies to real sending, which can differ from the target, so the target is scaled
    // by their ratio: a target of 20000 that sends 16000 under a limit of 12000 gives 15000.
    const double limit = double(observer.GetBitrate()) * (limitBP / double(sending));
    TLOG1(QStringLiteral("C_TBandwitdthManager::ReceiveServerLimitRate() Server limit ") +
          (audio ? QStringLiteral("audio") : QStringLiteral("video")) + QStringLiteral(" bitrate to ") +
          QString::number(limit, 'g', 6) + QStringLiteral(" byte/s"));
    // The limit is raised to the channel's minimum and then cut at the configured maximum, kbps x
    // 1000 / 8 in bytes per second. For video that is the webcam maximum, not the HD one.
    const double rate = std::min(double(maxKbps) * 1000.0 * 0.125, std::max(double(observer.GetMinBitrate()), limit));
    observer.SetMaxBitrate(quint32(rate));
}

// Tells the scripts that the server has stopped or resumed a medium. Both marks are exact in
// floating point, so comparing with == is reliable; any other value, NaN included, leaves without
// an event.
void C_TBandwitdthManager::ApplyServerInclusion(const S_TLimitBPEmiter* message)
{
    const double limitBP = message->m_targetBP;
    const bool excluded = limitBP == -1.0;
    if (!excluded && limitBP != 0.0) return;
    const bool audio = message->m_senderId == 1;
    const QString medium = audio ? QStringLiteral("audio") : QStringLiteral("video");
    TLOG_SIGNIFICANT((excluded ? QStringLiteral("Exclude by server for receiving ")
                               : QStringLiteral("Include by server for receiving ")) +
                     medium);

    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(TScriptEvent::SetUnsufficientBandwidth);
    // The event names the medium by number, 1 for audio and 10 for video, and the flag is true for
    // an exclusion.
    event.m_value = audio ? 1 : 10;
    event.m_flag = excluded;
    events->PostEvent(event);
}

// ---- per-channel access ----------------------------------------------------------------

void C_TBandwitdthManager::AddDataUp(int channel, quint32 size, quint32 duration)
{
    // Traffic given for a channel out of range is dropped without a message, here and in the other
    // adders and setters.
    if (C_TNetworkObserver* o = At(channel)) o->AddDataUp(size, 1, duration);
}

void C_TBandwitdthManager::AddDataDown(int channel, quint32 size, quint32 duration)
{
    if (C_TNetworkObserver* o = At(channel)) o->AddDataDown(size, 1, duration);
}

void C_TBandwitdthManager::SetRtt(int channel, qint32 ms)
{
    if (C_TNetworkObserver* o = At(channel)) o->SetRtt(ms);
}

qint32 C_TBandwitdthManager::GetRtt(int channel) const
{
    const C_TNetworkObserver* o = At(channel);
    // An unknown channel gives -1 here, while the generated getters below give 0, so a caller can
    // tell it from a round trip of zero.
    return o ? o->GetRtt() : -1;
}

// Each use defines a member that forwards to the observer method of the same name, so both classes
// must spell the name alike.
#define QELLAN_BW_SETTER(Name, Type)                                          \
    void C_TBandwitdthManager::Name(int channel, Type value)                  \
    {                                                                         \
        if (C_TNetworkObserver* o = At(channel)) o->Name(value);              \
    }
// For a channel out of range the result is Type(0), which is 0 or false. The caller cannot tell
// that from a real reading of zero.
#define QELLAN_BW_GETTER(Name, Type)                                          \
    Type C_TBandwitdthManager::Name(int channel) const                        \
    {                                                                         \
        const C_TNetworkObserver* o = At(channel);                            \
        return o ? o->Name() : Type(0);                                       \
    }

QELLAN_BW_SETTER(SetLossUp, float)
QELLAN_BW_GETTER(GetLossUp, float)
QELLAN_BW_GETTER(GetLossUpAverage, float)
QELLAN_BW_SETTER(SetLossDown, float)
QELLAN_BW_GETTER(GetLossDown, float)
QELLAN_BW_GETTER(GetLossDownAverage, float)
QELLAN_BW_SETTER(SetJitterUp, qint32)
QELLAN_BW_GETTER(GetJitterUp, qint32)
QELLAN_BW_SETTER(SetJitterDown, qint32)
QELLAN_BW_GETTER(GetJitterDown, qint32)
QELLAN_BW_SETTER(SetMinBitrate, quint32)
QELLAN_BW_GETTER(GetMinBitrate, quint32)
QELLAN_BW_SETTER(SetBitrate, quint32)
QELLAN_BW_GETTER(GetBitrate, quint32)
QELLAN_BW_SETTER(SetMaxBitrate, quint32)
QELLAN_BW_GETTER(GetMaxBitrate, quint32)
QELLAN_BW_GETTER(GetBandwidthUpLastSecond, float)
QELLAN_BW_GETTER(GetBandwidthUp, float)
QELLAN_BW_GETTER(GetPeakBandwidthUp, float)
QELLAN_BW_GETTER(GetSmoothedBandwidthUp, float)
QELLAN_BW_GETTER(GetBandwidthDownLastSecond, float)
QELLAN_BW_GETTER(GetBandwidthDown, float)
QELLAN_BW_GETTER(GetPeakBandwidthDown, float)
QELLAN_BW_GETTER(GetTotalBytesUp, quint32)
QELLAN_BW_GETTER(GetTotalBytesDown, quint32)
QELLAN_BW_GETTER(GetPacketRateUp, float)
QELLAN_BW_GETTER(GetPacketRateDown, float)
QELLAN_BW_GETTER(GetBytesUpLastSecond, quint32)
QELLAN_BW_GETTER(GetBytesDownLastSecond, quint32)
QELLAN_BW_GETTER(IsUpLongStarted, bool)
QELLAN_BW_GETTER(IsDownLongStarted, bool)
QELLAN_BW_SETTER(SetExtra1, qint32)
QELLAN_BW_GETTER(GetExtra1, qint32)
QELLAN_BW_SETTER(SetExtra2, qint32)
QELLAN_BW_GETTER(GetExtra2, qint32)

#undef QELLAN_BW_SETTER
#undef QELLAN_BW_GETTER

// ---- sums ------------------------------------------------------------------------------

namespace {
// Adds one reading over the first count observers. Callers choose T, the type the sum is made in,
// and pass kPing as the count to leave out the ping channel and those after it.
template <typename T, typename F>
T Sum(const C_TNetworkObserver* observers, int count, F value)
{
    T total = 0;
    for (int channel = 0; channel < count; ++channel) total += value(observers[channel]);
    return total;
}
}

quint32 C_TBandwitdthManager::GetBytesUpLastSecond() const
{
    return Sum<quint32>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetBytesUpLastSecond(); });
}

quint32 C_TBandwitdthManager::GetBytesDownLastSecond() const
{
    return Sum<quint32>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetBytesDownLastSecond(); });
}

// Covers all channels, so file and other traffic weigh in as well when IncreaseRates compares the
// sending with the peak.
float C_TBandwitdthManager::GetBandwidthUp() const
{
    return Sum<float>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetBandwidthUp(); });
}

float C_TBandwitdthManager::GetBandwidthDown() const
{
    return Sum<float>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetBandwidthDown(); });
}

float C_TBandwitdthManager::GetBandwidthUpLastSecond() const
{
    return Sum<float>(m_observers, kChannelCount,
                      [](const C_TNetworkObserver& o) { return o.GetBandwidthUpLastSecond(); });
}

float C_TBandwitdthManager::GetBandwidthDownLastSecond() const
{
    return Sum<float>(m_observers, kChannelCount,
                      [](const C_TNetworkObserver& o) { return o.GetBandwidthDownLastSecond(); });
}

// Adds the channels' own peaks, which need not have occurred at the same moment, so the sum can be
// higher than what was ever sent at once. Regulation uses m_peakBandwidthUp instead.
float C_TBandwitdthManager::GetPeakBandwidthUp() const
{
    return Sum<float>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetPeakBandwidthUp(); });
}

float C_TBandwitdthManager::GetPeakBandwidthDown() const
{
    return Sum<float>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetPeakBandwidthDown(); });
}

// Summed in 64 bits because the per-channel totals are 32-bit values, and several large ones
// together would wrap.
quint64 C_TBandwitdthManager::GetTotalBytesUp() const
{
    return Sum<quint64>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetTotalBytesUp(); });
}

quint64 C_TBandwitdthManager::GetTotalBytesDown() const
{
    return Sum<quint64>(m_observers, kChannelCount, [](const C_TNetworkObserver& o) { return o.GetTotalBytesDown(); });
}

// A sum, not an average, over the channels before kPing: two channels with a loss of 2 each give
// 4. Regulate does not use it but adds the audio and video losses itself.
float C_TBandwitdthManager::GetLossUp() const
{
    return Sum<float>(m_observers, kPing, [](const C_TNetworkObserver& o) { return o.GetLossUp(); });
}

float C_TBandwitdthManager::GetLossDown() const
{
    return Sum<float>(m_observers, kPing, [](const C_TNetworkObserver& o) { return o.GetLossDown(); });
}

// The divisor is fixed at five, so a channel that reads zero pulls the mean down: readings that
// add up to 250 give 50, however many channels they came from. The webcam thresholds are compared
// with this value.
float C_TBandwitdthManager::GetMeanRtt() const
{
    return Sum<float>(m_observers, kPing, [](const C_TNetworkObserver& o) { return float(o.GetRtt()); }) / 5.0f;
}
