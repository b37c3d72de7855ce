#pragma once
#include "c_tmutexlocker.h"
#include "s_tserverstatus.h"

#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

// What the client knows of its link to the servers, for display and diagnosis: the servers
// tried and whether each answered, four link figures averaged over the current table, whether
// media gave up UDP, and the proxy in use.
//
// Threads: the server list is also written from connection threads and is guarded by its
// own lock, and the UDP flag, which media senders set, is atomic; everything else belongs to
// the GUI thread.
class C_TNetworkState
{
public:
    C_TNetworkState();
    virtual ~C_TNetworkState();
    C_TNetworkState(const C_TNetworkState&) = delete;
    C_TNetworkState& operator=(const C_TNetworkState&) = delete;

    // Empties the server list, the current values and sample counts, and the UDP flag; the
    // means stay until the next sample replaces them. The in-table flag is left alone.
    void Reset();

    // Updates the first entry of that address, else appends one. Any thread.
    void SetServerStatus(const S_TServerStatus& status);
    void SetServerStatus(const QString& address, bool connected);
    QList<S_TServerStatus> GetServerStatuses() const;

    // One sample of a metric; the running mean over the table's samples.
    void AddSendRate(float bytesPerSecond);
    void AddReceiveRate(float bytesPerSecond);
    void AddLoss(float percent);  // a mean below 0.0001 is stored as 0
    void AddRtt(float ms);
    float GetSendRate() const { return m_sendRate.m_mean; }
    float GetReceiveRate() const { return m_receiveRate.m_mean; }
    float GetLoss() const { return m_loss.m_mean; }
    float GetRtt() const { return m_rtt.m_mean; }
    // Samples since the last Reset.
    float GetSendRateSamples() const { return m_sendRate.m_count; }
    float GetReceiveRateSamples() const { return m_receiveRate.m_count; }
    float GetLossSamples() const { return m_loss.m_count; }
    float GetRttSamples() const { return m_rtt.m_count; }

    bool IsUdpDisabled() const { return m_udpDisabled.load(); }
    // Only Reset clears it.
    void SetUdpDisabled() { m_udpDisabled = true; }

    // Any thread: the network check applies proxies on its own thread.
    QString GetProxyText() const
    {
        C_TMutexLocker lock(&m_statusMutex);
        return m_proxyText;
    }
    void SetProxyText(const QString& text)
    {
        C_TMutexLocker lock(&m_statusMutex);
        m_proxyText = text;
    }

    // Set while the controller is in a table.
    bool m_inTable = false;

private:
    struct S_TMetric
    {
        float m_mean = 0.0f;
        float m_current = 0.0f;
        float m_count = 0.0f;
    };
    static void AddSample(S_TMetric& metric, float value);

    QString m_proxyText TGUARDED_BY(m_statusMutex);
    QList<S_TServerStatus> m_serverStatuses TGUARDED_BY(m_statusMutex);  // in order of first report
    mutable C_TMutex m_statusMutex;
    std::atomic<bool> m_udpDisabled{false};  // set by media senders on their threads
    S_TMetric m_sendRate;
    S_TMetric m_receiveRate;
    S_TMetric m_loss;
    S_TMetric m_rtt;
};
