#pragma once
#include "c_tmutexlocker.h"
#include "i_tnetworkobserver.h"
#include "s_tnetworksample.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

// Link statistics of one server channel: samples of what was sent ("up") and received
// ("down"), windowed rates over them, the smoothed round-trip time, loss and jitter as the
// media channel reports them, and the channel's bit-rate limits (bytes per second).
//
// Threads: samples may be recorded from any thread; each list has its own lock, held only to
// insert, copy or trim. Update runs on the GUI thread. Every other field is a relaxed atomic
// written by whoever feeds it: a reader on another thread gets a whole value, possibly the
// one of the previous pass.
class C_TNetworkObserver : public I_TNetworkObserver
{
public:
    // Statistics window and the age at which samples are dropped.
    static constexpr quint64 kWindowMs = 15000;
    // Update computes at most once in this many milliseconds.
    static constexpr quint64 kUpdatePeriodMs = 500;
    // A loss direction without a report for longer than this is fed 0.
    static constexpr quint64 kLossSilenceMs = 1000;

    C_TNetworkObserver();
    ~C_TNetworkObserver() override;
    C_TNetworkObserver(const C_TNetworkObserver&) = delete;
    C_TNetworkObserver& operator=(const C_TNetworkObserver&) = delete;

    // A duration of 0 counts as 1 ms.
    void AddDataUp(quint32 size, quint16 count, quint32 duration) override;
    // A duration of 0 counts as 1000 ms.
    void AddDataDown(quint32 size, quint16 count, quint32 duration) override;
    // The first value is taken as it is; later ones are smoothed with weight 1/8.
    void SetRtt(qint32 ms) override;
    virtual qint32 GetRtt() const;
    virtual void SetLossUp(float percent);
    virtual float GetLossUp() const;
    virtual float GetLossUpAverage() const;
    virtual void SetLossDown(float percent);
    virtual float GetLossDown() const;
    virtual float GetLossDownAverage() const;
    virtual void SetJitterUp(qint32 value);
    virtual qint32 GetJitterUp() const;
    virtual void SetJitterDown(qint32 value);
    virtual qint32 GetJitterDown() const;
    virtual void SetMinBitrate(quint32 value);
    virtual quint32 GetMinBitrate() const;
    virtual void SetBitrate(quint32 value);
    virtual quint32 GetBitrate() const;
    // Also lowers the target when it is above the new maximum.
    virtual void SetMaxBitrate(quint32 value);
    virtual quint32 GetMaxBitrate() const;
    virtual float GetBandwidthUpLastSecond() const;
    virtual float GetBandwidthUp() const;
    virtual float GetPeakBandwidthUp() const;
    virtual float GetSmoothedBandwidthUp() const;
    virtual float GetBandwidthDownLastSecond() const;
    virtual float GetBandwidthDown() const;
    virtual float GetPeakBandwidthDown() const;
    // Low 32 bits of the totals.
    virtual quint32 GetTotalBytesUp() const;
    virtual quint32 GetTotalBytesDown() const;
    virtual float GetUploadLastSecond() const;
    virtual float GetUpload() const;
    virtual float GetUploadPeak() const;
    virtual float GetPacketRateUp() const;
    virtual float GetDownloadLastSecond() const;
    virtual float GetDownload() const;
    virtual float GetDownloadPeak() const;
    virtual float GetPacketRateDown() const;
    // Bytes of the samples of the last second (a longer sample counts while its span lasts).
    virtual quint32 GetBytesUpLastSecond() const;
    virtual quint32 GetBytesDownLastSecond() const;
    // GUI thread, every tick; computes at most once per kUpdatePeriodMs.
    virtual void Update();
    // End of a table: rates, totals, RTT, loss, jitter, extras and start times to 0; the
    // sample lists, packet rates, smoothed rate and bit-rate limits stay.
    virtual void Reset();
    // More than kWindowMs since the first sample of the direction.
    virtual bool IsUpLongStarted() const;
    virtual bool IsDownLongStarted() const;
    virtual void SetExtra1(qint32 value);
    virtual qint32 GetExtra1() const;
    virtual void SetExtra2(qint32 value);
    virtual qint32 GetExtra2() const;

    // Copies of the sample lists, newest first (diagnosis and tests).
    std::vector<S_TNetworkSample> GetSamplesUp() const;
    std::vector<S_TNetworkSample> GetSamplesDown() const;

private:
    // One direction's sums over a window: walks from the newest sample and stops at the first
    // one older than the larger of the window and its own duration; the sum divided by the
    // larger of the summed durations and the window, per second.
    static float ComputeByteRate(const std::vector<S_TNetworkSample>& samples, quint64 windowMs, quint64 now);
    static float ComputePacketRate(const std::vector<S_TNetworkSample>& samples, quint64 windowMs, quint64 now);
    static quint32 BytesLastSecond(const std::deque<S_TNetworkSample>& samples, quint64 now);
    static quint64 WindowSince(quint64 firstTime, quint64 now);
    static void Trim(std::deque<S_TNetworkSample>& samples, quint64 now);

    // Samples are kept by value: a copy taken for computing never points at a sample that
    // another thread's trim has freed.
    std::deque<S_TNetworkSample> m_samplesUp TGUARDED_BY(m_mutexUp);  // newest first
    std::deque<S_TNetworkSample> m_samplesDown TGUARDED_BY(m_mutexDown);  // newest first
    std::atomic<float> m_peakBandwidthUp{0.0f};
    std::atomic<float> m_bandwidthUpLastSecond{0.0f};
    std::atomic<float> m_bandwidthUp{0.0f};
    std::atomic<float> m_packetRateUp{0.0f};
    std::atomic<quint64> m_totalBytesUp{0};
    std::atomic<float> m_peakBandwidthDown{0.0f};
    std::atomic<float> m_bandwidthDownLastSecond{0.0f};
    std::atomic<float> m_bandwidthDown{0.0f};
    std::atomic<float> m_packetRateDown{0.0f};
    std::atomic<quint64> m_totalBytesDown{0};
    std::atomic<float> m_smoothedBandwidthUp{0.0f};
    std::atomic<qint32> m_rtt{0};
    std::atomic<float> m_lossUp{0.0f};
    std::atomic<float> m_lossDown{0.0f};
    std::atomic<qint32> m_jitterUp{0};
    std::atomic<qint32> m_jitterDown{0};
    std::atomic<qint32> m_extra1{0};
    std::atomic<qint32> m_extra2{0};
    std::atomic<float> m_lastLossUp{0.0f};
    std::atomic<float> m_lastLossDown{0.0f};
    std::atomic<qint32> m_lastJitterUp{0};
    std::atomic<qint32> m_lastJitterDown{0};
    std::atomic<quint32> m_minBitrate{0};
    std::atomic<quint32> m_bitrate{0};
    std::atomic<quint32> m_maxBitrate{0};
    std::atomic<quint64> m_lastUpdateTime{0};
    std::atomic<quint64> m_lastLossUpTime{0};
    std::atomic<quint64> m_lastLossDownTime{0};
    std::atomic<float> m_lossUpAverage{0.0f};
    std::atomic<float> m_lossDownAverage{0.0f};
    // Standard mutexes: a ThreadSanitizer build sees through them, not through Qt's.
    mutable C_TMutex m_mutexUp;
    mutable C_TMutex m_mutexDown;
    std::atomic<quint64> m_firstDownTime{0};  // 0: nothing received yet
    std::atomic<quint64> m_firstUpTime{0};    // 0: nothing sent yet

    // Update's copies of the lists, reused from pass to pass (GUI thread only).
    std::vector<S_TNetworkSample> m_passUp;
    std::vector<S_TNetworkSample> m_passDown;
};
