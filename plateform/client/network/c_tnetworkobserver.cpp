/*
 * Turns reports of sent and received data into link statistics. AddDataUp and AddDataDown shorten
 * each size by the loss of that direction, put a sample at the front of its list and add it to the
 * running total. Update, called again and again, copies the lists, derives rates from the copies
 * and stores the results in atomics that most getters merely read. It is also the only place where
 * old samples are dropped, so the lists grow for as long as it is not called. The walks over a
 * list stop at the first expired sample and therefore depend on the newest-first order.
 */
#include "c_tnetworkobserver.h"

#include "c_tclock.h"

#include <algorithm>
#include <cmath>

namespace {
// Relaxed order suffices because each atomic is read as a value on its own; nothing here uses one
// to announce that other data is ready. The sample lists get their ordering from their mutexes.
constexpr auto kRelaxed = std::memory_order_relaxed;

template <typename T>
T Load(const std::atomic<T>& value)
{
    return value.load(kRelaxed);
}

template <typename T>
void Store(std::atomic<T>& value, T v)
{
    value.store(v, kRelaxed);
}

quint64 Now()
{
    const qint64 now = C_TClock::MonotonicMs();
    // A negative clock value cast to unsigned would become a huge time and make every age wrong.
    return now > 0 ? quint64(now) : 0;
}

// Milliseconds from a sample's time to now; 0 for a time that lies ahead.
quint64 Age(quint64 time, quint64 now)
{
    return now > time ? now - time : 0;
}

// The integer part of the size less the given loss percent, kept within 0 and the size
// whatever the percent (a report out of 0..100 must not make bytes up or wrap around).
quint32 EffectiveBytes(quint32 size, float lossPercent)
{
    // 1000 bytes at 25 percent loss give 750.
    const float effective = (1.0f - lossPercent / 100.0f) * float(size);
    // Written as a negated comparison so that a NaN percent also ends here instead of reaching the
    // integer cast.
    if (!(effective > 0.0f)) return 0;
    // Catches a negative percent, and a size that rounds up to 2^32 as a float, which the cast
    // below could not represent.
    if (effective >= float(size)) return size;
    return quint32(effective);
}

// Adds a sample, listed by the caller, to the totals.
void CountSample(std::atomic<quint64>& total, std::atomic<quint64>& firstTime, quint32 effective,
                 const S_TNetworkSample& sample)
{
    // The integer count: a float of a size near 2^32 rounds up past it.
    total.fetch_add(effective, kRelaxed);
    quint64 none = 0;
    // Succeeds only while the start time is still 0, so when threads race, one sample sets it and
    // the others leave it alone.
    firstTime.compare_exchange_strong(none, sample.m_time, kRelaxed);
}

// The reported loss is the mean of the newest two reports, so the previous one must be read before
// it is overwritten. After 0, a report of 10 gives 5, and a second 10 gives 10.
void ReportLoss(float percent, std::atomic<float>& loss, std::atomic<float>& last, std::atomic<quint64>& time,
                std::atomic<float>& average)
{
    Store(loss, (percent + Load(last)) * 0.5f);
    Store(last, percent);
    Store(time, Now());
    // The new report weighs 1/15 and the old average 14/15: from 0, a report of 15 gives 1, and a
    // following 0 gives about 0.93.
    float decayed = percent * 1000.0f / 15000.0f + Load(average) * 0.93333334f;
    // Without the cut-off the average would shrink for a long time without reaching 0.
    if (decayed < 0.001f) decayed = 0.0f;
    Store(average, decayed);
}

void ReportJitter(qint32 value, std::atomic<qint32>& jitter, std::atomic<qint32>& last)
{
    // 64 bits: two extreme values must not overflow before the halving.
    Store(jitter, qint32((qint64(value) + Load(last)) / 2));
    Store(last, value);
}

void RaisePeak(std::atomic<float>& peak, float value)
{
    // The test and the store are two steps, which relies on Update being the only one to raise a
    // peak.
    if (value > Load(peak)) Store(peak, value);
}
}

C_TNetworkObserver::C_TNetworkObserver() = default;

C_TNetworkObserver::~C_TNetworkObserver() = default;

void C_TNetworkObserver::AddDataUp(quint32 size, quint16 count, quint32 duration)
{
    // The loss known at this moment is applied for good; a later loss report does not change
    // samples already listed.
    const quint32 effective = EffectiveBytes(size, Load(m_lossUp));
    const S_TNetworkSample sample{float(effective), count, duration ? duration : 1, Now()};
    {
        C_TMutexLocker lock(&m_mutexUp);
        m_samplesUp.push_front(sample);
    }
    CountSample(m_totalBytesUp, m_firstUpTime, effective, sample);
}

void C_TNetworkObserver::AddDataDown(quint32 size, quint16 count, quint32 duration)
{
    const quint32 effective = EffectiveBytes(size, Load(m_lossDown));
    // The duration enters the divisor of the rates, so the default matters: three samples of 1000
    // bytes with duration 0 count as 3000 ms and give 1000 bytes per second over a one-second
    // window.
    const S_TNetworkSample sample{float(effective), count, duration ? duration : 1000, Now()};
    {
        C_TMutexLocker lock(&m_mutexDown);
        m_samplesDown.push_front(sample);
    }
    CountSample(m_totalBytesDown, m_firstDownTime, effective, sample);
}

void C_TNetworkObserver::SetRtt(qint32 ms)
{
    // Probes of several connections may share the observer: a compare-and-swap keeps every
    // value in the smoothing. 64 bits so that 7 x rtt cannot overflow.
    qint32 current = Load(m_rtt);
    qint32 next;
    do {
        // 0 stands for no value yet. Both terms are truncated: 100 followed by 180 gives 87 + 22 =
        // 109. A failed exchange reloads the current value, and the loop computes again from it.
        next = current == 0 ? ms : qint32(qint64(current) * 7 / 8 + ms / 8);
    } while (!m_rtt.compare_exchange_weak(current, next, kRelaxed));
}

qint32 C_TNetworkObserver::GetRtt() const
{
    return Load(m_rtt);
}

void C_TNetworkObserver::SetLossUp(float percent)
{
    ReportLoss(percent, m_lossUp, m_lastLossUp, m_lastLossUpTime, m_lossUpAverage);
}

float C_TNetworkObserver::GetLossUp() const
{
    return Load(m_lossUp);
}

float C_TNetworkObserver::GetLossUpAverage() const
{
    return Load(m_lossUpAverage);
}

void C_TNetworkObserver::SetLossDown(float percent)
{
    ReportLoss(percent, m_lossDown, m_lastLossDown, m_lastLossDownTime, m_lossDownAverage);
}

float C_TNetworkObserver::GetLossDown() const
{
    return Load(m_lossDown);
}

float C_TNetworkObserver::GetLossDownAverage() const
{
    return Load(m_lossDownAverage);
}

void C_TNetworkObserver::SetJitterUp(qint32 value)
{
    ReportJitter(value, m_jitterUp, m_lastJitterUp);
}

qint32 C_TNetworkObserver::GetJitterUp() const
{
    return Load(m_jitterUp);
}

void C_TNetworkObserver::SetJitterDown(qint32 value)
{
    ReportJitter(value, m_jitterDown, m_lastJitterDown);
}

qint32 C_TNetworkObserver::GetJitterDown() const
{
    return Load(m_jitterDown);
}

void C_TNetworkObserver::SetMinBitrate(quint32 value)
{
    Store(m_minBitrate, value);
}

quint32 C_TNetworkObserver::GetMinBitrate() const
{
    return Load(m_minBitrate);
}

void C_TNetworkObserver::SetBitrate(quint32 value)
{
    // Stored as given; the comparison with the maximum takes place when SetMaxBitrate runs.
    Store(m_bitrate, value);
}

quint32 C_TNetworkObserver::GetBitrate() const
{
    return Load(m_bitrate);
}

void C_TNetworkObserver::SetMaxBitrate(quint32 value)
{
    Store(m_maxBitrate, value);
    // A target of 5000 under a new maximum of 3000 becomes 3000, and raising the maximum later
    // does not bring 5000 back.
    if (Load(m_bitrate) > value) Store(m_bitrate, value);
}

quint32 C_TNetworkObserver::GetMaxBitrate() const
{
    return Load(m_maxBitrate);
}

float C_TNetworkObserver::GetBandwidthUpLastSecond() const
{
    return Load(m_bandwidthUpLastSecond);
}

float C_TNetworkObserver::GetBandwidthUp() const
{
    return Load(m_bandwidthUp);
}

float C_TNetworkObserver::GetPeakBandwidthUp() const
{
    return Load(m_peakBandwidthUp);
}

float C_TNetworkObserver::GetSmoothedBandwidthUp() const
{
    return Load(m_smoothedBandwidthUp);
}

float C_TNetworkObserver::GetBandwidthDownLastSecond() const
{
    return Load(m_bandwidthDownLastSecond);
}

float C_TNetworkObserver::GetBandwidthDown() const
{
    return Load(m_bandwidthDown);
}

float C_TNetworkObserver::GetPeakBandwidthDown() const
{
    return Load(m_peakBandwidthDown);
}

quint32 C_TNetworkObserver::GetTotalBytesUp() const
{
    return quint32(Load(m_totalBytesUp));
}

quint32 C_TNetworkObserver::GetTotalBytesDown() const
{
    return quint32(Load(m_totalBytesDown));
}

// Reads the same field as GetBandwidthUpLastSecond; the upload and download getters are second
// names for the bandwidth figures.
float C_TNetworkObserver::GetUploadLastSecond() const
{
    return Load(m_bandwidthUpLastSecond);
}

float C_TNetworkObserver::GetUpload() const
{
    return Load(m_bandwidthUp);
}

float C_TNetworkObserver::GetUploadPeak() const
{
    return Load(m_peakBandwidthUp);
}

float C_TNetworkObserver::GetPacketRateUp() const
{
    return Load(m_packetRateUp);
}

float C_TNetworkObserver::GetDownloadLastSecond() const
{
    return Load(m_bandwidthDownLastSecond);
}

float C_TNetworkObserver::GetDownload() const
{
    return Load(m_bandwidthDown);
}

float C_TNetworkObserver::GetDownloadPeak() const
{
    return Load(m_peakBandwidthDown);
}

float C_TNetworkObserver::GetPacketRateDown() const
{
    return Load(m_packetRateDown);
}

quint32 C_TNetworkObserver::GetBytesUpLastSecond() const
{
    C_TMutexLocker lock(&m_mutexUp);
    // Summed at the time of the call, so it includes samples that Update has not yet processed.
    return BytesLastSecond(m_samplesUp, Now());
}

quint32 C_TNetworkObserver::GetBytesDownLastSecond() const
{
    C_TMutexLocker lock(&m_mutexDown);
    return BytesLastSecond(m_samplesDown, Now());
}

void C_TNetworkObserver::Update()
{
    const quint64 now = Now();
    if (Age(Load(m_lastUpdateTime), now) < kUpdatePeriodMs) return;
    // Stored before the work, so the period runs from the start of one pass to the start of the
    // next.
    Store(m_lastUpdateTime, now);

    // Reports have stopped: the loss falls back toward 0.
    if (Age(Load(m_lastLossUpTime), now) > kLossSilenceMs) SetLossUp(0.0f);
    // Feeding 0 also renews the report time, so the next 0 follows only after another silence.
    // After steady reports of 10, the loss goes to 5 and then to 0, while the average fades more
    // slowly.
    if (Age(Load(m_lastLossDownTime), now) > kLossSilenceMs) SetLossDown(0.0f);

    {
        C_TMutexLocker lock(&m_mutexUp);
        // The rates are computed from this copy without the lock, so recording threads wait only
        // for the copying.
        m_passUp.assign(m_samplesUp.begin(), m_samplesUp.end());
    }
    // Three seconds after the first sample the window is 3000 ms, so a young stream is not
    // averaged over time in which it did not exist.
    quint64 window = WindowSince(Load(m_firstUpTime), now);
    Store(m_packetRateUp, ComputePacketRate(m_passUp, window, now));
    Store(m_bandwidthUpLastSecond, ComputeByteRate(m_passUp, 1000, now));
    const float up = ComputeByteRate(m_passUp, window, now);
    Store(m_bandwidthUp, up);
    // Rises at once and falls by a quarter of the gap: from 1000, a rate of 2000 gives 2000, and a
    // rate of 600 gives 900.
    if (IsUpLongStarted())
        Store(m_smoothedBandwidthUp, (std::max(Load(m_smoothedBandwidthUp), up) * 3.0f + up) * 0.25f);
    RaisePeak(m_peakBandwidthUp, up);

    {
        C_TMutexLocker lock(&m_mutexDown);
        m_passDown.assign(m_samplesDown.begin(), m_samplesDown.end());
    }
    window = WindowSince(Load(m_firstDownTime), now);
    Store(m_packetRateDown, ComputePacketRate(m_passDown, window, now));
    Store(m_bandwidthDownLastSecond, ComputeByteRate(m_passDown, 1000, now));
    const float down = ComputeByteRate(m_passDown, window, now);
    Store(m_bandwidthDown, down);
    RaisePeak(m_peakBandwidthDown, down);

    {
        C_TMutexLocker lock(&m_mutexUp);
        // Works on the live list, which may have gained samples at the front since the copy; only
        // the old end is cut.
        Trim(m_samplesUp, now);
    }
    C_TMutexLocker lock(&m_mutexDown);
    Trim(m_samplesDown, now);
}

void C_TNetworkObserver::Reset()
{
    for (std::atomic<float>* value :
         {&m_peakBandwidthUp, &m_bandwidthUpLastSecond, &m_bandwidthUp, &m_peakBandwidthDown,
          &m_bandwidthDownLastSecond, &m_bandwidthDown, &m_lossUp, &m_lossDown, &m_lastLossUp, &m_lastLossDown,
          &m_lossUpAverage, &m_lossDownAverage})
        Store(*value, 0.0f);
    // With the last jitter values at 0, the first report after a reset is halved: 10 gives 5.
    for (std::atomic<qint32>* value :
         {&m_rtt, &m_jitterUp, &m_jitterDown, &m_extra1, &m_extra2, &m_lastJitterUp, &m_lastJitterDown})
        Store(*value, 0);
    // A zero update time lets the next Update compute without waiting out the period, and zero
    // start times let the next sample open a new window.
    for (std::atomic<quint64>* value : {&m_totalBytesUp, &m_totalBytesDown, &m_lastLossUpTime, &m_lastLossDownTime,
                                        &m_lastUpdateTime, &m_firstUpTime, &m_firstDownTime})
        Store(*value, quint64(0));
}

bool C_TNetworkObserver::IsUpLongStarted() const
{
    const quint64 first = Load(m_firstUpTime);
    // Without the test for 0, the age would be the clock's own reading and could pass for a
    // long-running stream.
    return first != 0 && Age(first, Now()) > kWindowMs;
}

bool C_TNetworkObserver::IsDownLongStarted() const
{
    const quint64 first = Load(m_firstDownTime);
    return first != 0 && Age(first, Now()) > kWindowMs;
}

void C_TNetworkObserver::SetExtra1(qint32 value)
{
    Store(m_extra1, value);
}

qint32 C_TNetworkObserver::GetExtra1() const
{
    return Load(m_extra1);
}

void C_TNetworkObserver::SetExtra2(qint32 value)
{
    Store(m_extra2, value);
}

qint32 C_TNetworkObserver::GetExtra2() const
{
    return Load(m_extra2);
}

std::vector<S_TNetworkSample> C_TNetworkObserver::GetSamplesUp() const
{
    C_TMutexLocker lock(&m_mutexUp);
    // The copy is complete before the lock is released, so the caller can read it freely.
    return {m_samplesUp.begin(), m_samplesUp.end()};
}

std::vector<S_TNetworkSample> C_TNetworkObserver::GetSamplesDown() const
{
    C_TMutexLocker lock(&m_mutexDown);
    return {m_samplesDown.begin(), m_samplesDown.end()};
}

float C_TNetworkObserver::ComputeByteRate(const std::vector<S_TNetworkSample>& samples, quint64 windowMs,
                                          quint64 now)
{
    double bytes = 0.0;
    quint64 durations = 0;
    for (const S_TNetworkSample& sample : samples) {
        // With a window of 1000 ms, a sample lasting 3000 ms still counts at age 2500, with all
        // its bytes and its full duration.
        if (Age(sample.m_time, now) > std::max<quint64>(windowMs, sample.m_duration)) break;
        bytes += sample.m_bytes;
        durations += sample.m_duration;
    }
    // Durations of 1200 and 800 ms in a one-second window give a span of 2000, so 3000 bytes make
    // 1500 per second; durations adding up to 700 would leave the span at 1000.
    const quint64 span = std::max(durations, windowMs);
    // The span is 0 when the window is 0 and no sample was counted.
    return span ? float(bytes * 1000.0 / double(span)) : 0.0f;
}

float C_TNetworkObserver::ComputePacketRate(const std::vector<S_TNetworkSample>& samples, quint64 windowMs,
                                            quint64 now)
{
    quint64 count = 0;
    quint64 durations = 0;
    for (const S_TNetworkSample& sample : samples) {
        if (Age(sample.m_time, now) > std::max<quint64>(windowMs, sample.m_duration)) break;
        count += sample.m_count;
        durations += sample.m_duration;
    }
    const quint64 span = std::max(durations, windowMs);
    // 30 packets in two samples of 1500 ms, over a one-second window, give 10 per second.
    return span ? float(double(count) * 1000.0 / double(span)) : 0.0f;
}

// A plain sum, not a rate: 4000 bytes spread over 4000 ms count in full here, where
// ComputeByteRate would give 1000 per second.
quint32 C_TNetworkObserver::BytesLastSecond(const std::deque<S_TNetworkSample>& samples, quint64 now)
{
    // Walked under the list's lock: reading the recent samples costs no more than copying them.
    quint32 total = 0;
    for (const S_TNetworkSample& sample : samples) {
        if (Age(sample.m_time, now) > std::max<quint64>(1000, sample.m_duration)) break;
        // A float of a size near 2^32 may round past the largest 32-bit value.
        total += sample.m_bytes >= 4294967295.0f ? 0xFFFFFFFFu : quint32(sample.m_bytes);
    }
    return total;
}

quint64 C_TNetworkObserver::WindowSince(quint64 firstTime, quint64 now)
{
    // Nothing recorded yet: the whole window, whatever the clock's origin.
    if (firstTime == 0) return kWindowMs;
    return std::min(Age(firstTime, now), kWindowMs);
}

// Goes by age alone: a sample lasting longer than the window is dropped too, once it is more than
// 15000 ms old.
void C_TNetworkObserver::Trim(std::deque<S_TNetworkSample>& samples, quint64 now)
{
    while (!samples.empty() && Age(samples.back().m_time, now) > kWindowMs) samples.pop_back();
}
