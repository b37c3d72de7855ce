#pragma once
#include "c_tmutex.h"
#include "c_tmutexlocker.h"
#include "c_tnetworkobserver.h"
#include "c_tsingleton.h"
#include "s_tbandwidthconfig.h"

#include <QString>

#include <atomic>

class S_TLimitBPEmiter;

// The process-wide holder of link statistics and media-rate settings: the seven channel
// observers, the quality and rate settings the back end and the local configuration push,
// their application to the observers' bit-rate limits, and the periodic work of the core's
// 30 ms tick (observer passes, the network-state feed, regulation, the file-channel rate and
// the processor-load check). Rates on observers are bytes per second; "_kbps" settings are
// kilobits per second (x 125).
//
// Threads: everything runs on the GUI thread except what the connections and media senders
// call on the observers and read of the fields marked "read by media threads" (atomics), and
// the document format and image quality, which document converter threads read.
class C_TBandwitdthManager
{
public:
    Q_DISABLE_COPY(C_TBandwitdthManager)
    // Observer channels.
    enum T_Channel : int {
        kLogical = 0,
        kAudio = 1,
        kFile = 2,
        kVideo = 3,
        kContact = 4,
        kPing = 5,
        kHttp = 6,
        kChannelCount = 7,
    };
    // The settings the manager starts with, and its fixed periods.
    static constexpr S_TBandwidthConfig kDefaults{};
    static constexpr quint64 kPeriodMs = kDefaults.m_periodMs;

    static void Create();
    static C_TBandwitdthManager* GetInstance();
    static void Destroy();

    // ---- channels --------------------------------------------------------------------
    // The observer of channels 0 to 6, null for any other.
    C_TNetworkObserver* GetObserver(int channel);
    // The channel of a server connection kind: 0 and 3 -> 0, 1 -> 1, 2 -> 3, 4 -> 2,
    // 5 -> 4, any other -> 6.
    static int ObserverIndexForKind(int kind);
    // Estimated bytes on the wire: the size plus per-segment overhead (52 on the media path,
    // 64 on TCP connections and HTTP), segments = size / 1468 + 1, one for exactly 1468.
    static quint32 GetMediaWireSize(quint32 size);
    static quint32 GetStreamWireSize(quint32 size);

    // ---- settings: each clamps, stores and logs ----------------------------------------
    void ConfigureScreenSharingCompression(int quality);  // 1..100
    void ConfigureImageCompression(int quality);          // -1..100
    // min 5..1000, max 5..1000 and at least min; a range (min != max) ends the bypass.
    void ConfigureAudioKbps(int min, int max);
    // min 5..10000, max 5..10000 and at least min; a range ends the bypass.
    void ConfigureWebcamKbps(int min, int max);
    void ConfigureHDVideoKbps(int min, int max);
    void ConfigureWebcamResolution(int width, int height);  // 160..4096 x 120..4096
    void ConfigureWebcamShutdown(int rttStop, int rttRestart);  // 500..10000, 25..1000
    void ConfigureWebcamShutdownCPU();
    // Upper-cased; only "JPG", "PNG" and "AUTO" are taken, another text changes nothing.
    void ConfigureDocumentFormat(const QString& format);
    void ConfigreUDPMaxLossUp(int percent);  // 1..50
    void ConfigureTCPDrop(int rttStartDrop, int rttStop, int stopDuration, int resetPeriod);
    void ConfigureFileRttChanges(int rttVeryGood, int rttLow, int rttMax);
    // min 5..10000, max 5..25000 and at least min; not logged.
    void ConfigureFileKbps(int min, int max);
    void SetBypassRegulation(bool bypass) { m_bypassRegulation = bypass; }

    // A copy: converter threads read it while the GUI thread configures it.
    QString GetDocumentFormat() const
    {
        C_TMutexLocker lock(&m_documentFormatMutex);
        return m_documentFormat;
    }
    int GetImageCompression() const { return m_imageQuality; }
    int GetScreenSharingCompression() const { return m_screenSharingQuality; }
    void GetWebcamResolution(int& width, int& height) const;
    int GetWebcamWidth() const { return m_webcamWidth; }
    int GetWebcamHeight() const { return m_webcamHeight; }
    void GetTCPDrop(int& rttStartDrop, int& rttStop, int& stopDuration, int& resetPeriod) const;
    int GetUDPMaxLossUp() const { return m_udpMaxLossUp; }
    int GetAudioMinKbps() const { return m_min_audio_kbps; }
    int GetAudioMaxKbps() const { return m_max_audio_kbps; }
    int GetWebcamMinKbps() const { return m_min_video_kbps; }
    int GetWebcamMaxKbps() const { return m_max_video_kbps; }
    int GetHDMinKbps() const { return m_min_videoHD_kbps; }
    int GetHDMaxKbps() const { return m_max_videoHD_kbps; }
    int GetFileMinKbps() const { return m_minFileKbps; }
    int GetFileMaxKbps() const { return m_maxFileKbps; }
    void GetWebcamShutdown(int& rttStop, int& rttRestart) const;
    void GetFileRttChanges(int& rttVeryGood, int& rttLow, int& rttMax) const;
    void GetCpuThresholds(int& stop, int& slow, int& restart) const;

    // ---- rates -------------------------------------------------------------------------
    // Audio, webcam and file ranges to their observers (x 125): minimum, maximum and the
    // midpoint as the target; the whole video rate goes to the webcam.
    void ApplyKbps();
    // End of a table: observers 0 to 3 reset and the media limits moved halfway back to the
    // configured ones; regulation memory, webcam and microphone blocks cleared.
    void Reset();
    // The core's tick: every observer's pass, then, while a table runs, one period every
    // kPeriodMs (network-state feed; from the second period on regulation, file rate and
    // processor load).
    void Update();
    // A room server's cap on one medium (LIMIT_BPEMITER): -1 excludes this client from
    // receiving it, 0 includes it again, a positive cap scales the medium's maximum.
    void ReceiveServerLimitRate(const S_TLimitBPEmiter* message);
    // One regulation period (Update's): judges the link from the media channels' upstream
    // loss and the mean round-trip time, lowers or slowly raises the media targets, hands
    // the audio target to the audio engine, and shuts the webcam down (muting the
    // microphone briefly) while the round trip is too long or the back end disables webcams.
    void Regulate();
    // Lowers one target by badness / 40 (1 to 5): video first, audio once video sits at its
    // minimum. Above 3 it also lowers the best total rate seen by 1000 bytes per second.
    void DecreaseRates(int badness);
    // Raises one target when the projected sending fits under the best total rate seen:
    // audio by 1000 first, video by 4000 once audio sits at its maximum. A refusal raises
    // that best rate by 320.
    void IncreaseRates();
    // Restarts the webcam the round-trip rule shut down, when the video channel's RTT is
    // below rtt_restart; false otherwise. Also called when the user asks for the webcam again.
    bool TryRestartWebcam();
    // Processor load against the thresholds: sets or clears the CPU-slow and CPU-stop flags.
    void CheckCpuLoad();
    // Read by the webcam capture: fewer frames while set.
    static bool IsCpuSlow() { return s_cpuSlow.load(std::memory_order_relaxed); }
    static bool IsCpuStop() { return s_cpuStop.load(std::memory_order_relaxed); }

    // Calls of Update since creation.
    int GetUpdateCount() const { return m_updateCount; }

    // ---- per-channel access: 0 (-1 for the RTT) and no effect outside 0 to 6 ------------
    void AddDataUp(int channel, quint32 size, quint32 duration);    // one message
    void AddDataDown(int channel, quint32 size, quint32 duration);  // one message
    void SetRtt(int channel, qint32 ms);
    qint32 GetRtt(int channel) const;
    void SetLossUp(int channel, float percent);
    float GetLossUp(int channel) const;
    float GetLossUpAverage(int channel) const;
    void SetLossDown(int channel, float percent);
    float GetLossDown(int channel) const;
    float GetLossDownAverage(int channel) const;
    void SetJitterUp(int channel, qint32 value);
    qint32 GetJitterUp(int channel) const;
    void SetJitterDown(int channel, qint32 value);
    qint32 GetJitterDown(int channel) const;
    void SetMinBitrate(int channel, quint32 value);
    quint32 GetMinBitrate(int channel) const;
    void SetBitrate(int channel, quint32 value);
    quint32 GetBitrate(int channel) const;
    void SetMaxBitrate(int channel, quint32 value);
    quint32 GetMaxBitrate(int channel) const;
    float GetBandwidthUpLastSecond(int channel) const;
    float GetBandwidthUp(int channel) const;
    float GetPeakBandwidthUp(int channel) const;
    float GetSmoothedBandwidthUp(int channel) const;
    float GetBandwidthDownLastSecond(int channel) const;
    float GetBandwidthDown(int channel) const;
    float GetPeakBandwidthDown(int channel) const;
    quint32 GetTotalBytesUp(int channel) const;
    quint32 GetTotalBytesDown(int channel) const;
    float GetPacketRateUp(int channel) const;
    float GetPacketRateDown(int channel) const;
    quint32 GetBytesUpLastSecond(int channel) const;
    quint32 GetBytesDownLastSecond(int channel) const;
    bool IsUpLongStarted(int channel) const;
    bool IsDownLongStarted(int channel) const;
    void SetExtra1(int channel, qint32 value);
    qint32 GetExtra1(int channel) const;
    void SetExtra2(int channel, qint32 value);
    qint32 GetExtra2(int channel) const;

    // ---- sums over the channels --------------------------------------------------------
    // All seven channels.
    quint32 GetBytesUpLastSecond() const;
    quint32 GetBytesDownLastSecond() const;
    float GetBandwidthUp() const;
    float GetBandwidthDown() const;
    float GetBandwidthUpLastSecond() const;
    float GetBandwidthDownLastSecond() const;
    float GetPeakBandwidthUp() const;
    float GetPeakBandwidthDown() const;
    quint64 GetTotalBytesUp() const;
    quint64 GetTotalBytesDown() const;
    // Channels 0 to 4.
    float GetLossUp() const;
    float GetLossDown() const;
    float GetMeanRtt() const;

    bool IsMicroBlocked() const { return m_micBlocked; }
    bool IsWebcamBlocked() const { return m_webcamStoppedByRtt || m_webcamDisabled; }
    // The video rate shares of the own webcam and of the other video streams. Any thread.
    float GetWebcamRateShare() const { return m_webcamRateShare.load(); }
    float GetOtherVideoRateShare() const { return m_otherVideoRateShare.load(); }
    // Regulation and server limits skipped. Any thread.
    bool IsRegulationBypassed() const { return m_bypassRegulation.load(); }
    // "TCP_FOR_MEDIA": the kind's media goes over TCP. Any thread.
    bool IsAudioOverTcp() const { return m_audioOverTcp.load(); }
    bool IsVideoOverTcp() const { return m_videoOverTcp.load(); }

private:
    friend class C_TSingleton<C_TBandwitdthManager>;
    // Tests set the regulation memory and the blocks that only a long regulation run would
    // reach; no seam stands between the regulation and its own fields.
    friend class C_TBandwitdthManagerProbe;

    std::atomic<float> m_webcamRateShare{1.0f};      // read by media threads
    std::atomic<float> m_otherVideoRateShare{0.0f};  // read by media threads
    std::atomic<bool> m_bypassRegulation{true};      // regulation and server limits skipped
    std::atomic<bool> m_audioOverTcp{false};         // "TCP_FOR_MEDIA", read by media threads
    std::atomic<bool> m_videoOverTcp{false};         // "TCP_FOR_MEDIA", read by media threads
    bool m_webcamStoppedByRtt = false;  // webcam shut down by the round-trip rule
    bool m_webcamDisabled = false;      // webcam stopped for the processor load; no rule sets it yet
    bool m_micBlocked = false;          // microphone changes go to the spare option 54

    C_TBandwitdthManager();
    virtual ~C_TBandwitdthManager();

    const C_TNetworkObserver* At(int channel) const;
    C_TNetworkObserver* At(int channel);
    // The running means of the network state, once per period.
    void UpdateNetworkState();
    // The file channel's target from its round-trip time.
    void UpdateFileRate();
    // Exclusion (-1) or inclusion (0) of a medium by the server: a log line and script event 64.
    void ApplyServerInclusion(const S_TLimitBPEmiter* message);
    // One of the video, audio and file observers halfway back toward the configured limits.
    void MoveHalfwayBack(int channel, quint32 minimum, quint32 maximum, quint32 midpoint);

    C_TNetworkObserver m_observers[kChannelCount];
    quint64 m_lastPeriodTime = 0;  // monotonic ms
    // Regulation memory.
    float m_previousLoss = 0.0f;
    qint32 m_previousRtt = 0;
    bool m_previousBad = false;
    bool m_previousPreviousBad = false;
    qint32 m_goodPeriods = 0;
    float m_peakBandwidthUp = 0.0f;
    mutable C_TMutex m_documentFormatMutex;
    QString m_documentFormat TGUARDED_BY(m_documentFormatMutex) = QString::fromLatin1(kDefaults.m_documentFormat);
    // Settings; atomics where media threads read them.
    std::atomic<int> m_imageQuality{kDefaults.m_imageQuality};
    std::atomic<int> m_screenSharingQuality{kDefaults.m_screenSharingQuality};
    int m_min_audio_kbps = 0;
    int m_min_video_kbps = 0;
    int m_min_videoHD_kbps = 0;
    int m_minFileKbps = 0;
    int m_max_audio_kbps = 0;
    int m_max_video_kbps = 0;
    int m_max_videoHD_kbps = 0;
    int m_maxFileKbps = 0;
    std::atomic<int> m_webcamWidth{0};
    std::atomic<int> m_webcamHeight{0};
    int m_rtt_stop = 0;
    int m_rtt_restart = 0;
    int m_cpu_stop = 0;
    int m_cpu_slow = 0;
    int m_cpu_restart = 0;
    std::atomic<int> m_rtt_start_drop{0};
    std::atomic<int> m_tcp_rtt_stop{0};
    std::atomic<int> m_stop_duration{0};
    std::atomic<int> m_reset_period{0};
    std::atomic<int> m_udpMaxLossUp{0};
    int m_rtt_very_good = 0;
    int m_rtt_low = 0;
    int m_rtt_max = 0;
    bool m_skipFirstPeriod = true;
    qint32 m_restartCount = 0;
    bool m_firstCpuSample = true;
    int m_updateCount = 0;

    static inline std::atomic<bool> s_cpuSlow{false};
    static inline std::atomic<bool> s_cpuStop{false};
};
