/*
 * Keeps the figures that describe the client's link. The four Add methods pass their sample
 * through one helper, which updates a running mean, while the server reports are merged by address
 * under a lock. Reset starts a new measuring period by zeroing counts, then hands the object to
 * the contact server.
 */
#include "c_tnetworkstate.h"

#include "c_tcontactserver.h"

#include "c_tcalltrace.h"


C_TNetworkState::C_TNetworkState()
{
    Reset();
}

C_TNetworkState::~C_TNetworkState()
{
    // The controller's tests follow its shutdown order through the trace.
    TTRACE(QStringLiteral("C_TNetworkState::~C_TNetworkState"));
}

void C_TNetworkState::Reset()
{
    {
        C_TMutexLocker lock(&m_statusMutex);
        m_serverStatuses.clear();
    }
    // The mean is left alone here because a zero count already cancels it in AddSample.
    for (S_TMetric* metric : {&m_sendRate, &m_receiveRate, &m_loss, &m_rtt}) {
        metric->m_current = 0.0f;
        metric->m_count = 0.0f;
    }
    m_udpDisabled = false;
    // The contact server's own entry stays in the list while that connection exists.
    if (C_TContactServer* contact = C_TContactServer::GetInstance()) contact->ReportNetworkStatus(this);
}

void C_TNetworkState::SetServerStatus(const S_TServerStatus& status)
{
    C_TMutexLocker lock(&m_statusMutex);
    for (S_TServerStatus& entry : m_serverStatuses) {
        if (entry.m_address == status.m_address) {
            entry.m_connected = status.m_connected;
            return;
        }
    }
    m_serverStatuses.append(status);
}

void C_TNetworkState::SetServerStatus(const QString& address, bool connected)
{
    SetServerStatus(S_TServerStatus{address, connected});
}

QList<S_TServerStatus> C_TNetworkState::GetServerStatuses() const
{
    C_TMutexLocker lock(&m_statusMutex);
    return m_serverStatuses;
}

void C_TNetworkState::AddSample(S_TMetric& metric, float value)
{
    metric.m_count += 1.0f;
    metric.m_current = value;
    // The old mean is weighted by the samples before this one. Mean 10 after 2 samples, then 40,
    // gives (2 * 10 + 40) / 3 = 20. With a count of 1 the old mean's weight is 0.
    metric.m_mean = ((metric.m_count - 1.0f) * metric.m_mean + value) / metric.m_count;
}

void C_TNetworkState::AddSendRate(float bytesPerSecond)
{
    AddSample(m_sendRate, bytesPerSecond);
}

void C_TNetworkState::AddReceiveRate(float bytesPerSecond)
{
    AddSample(m_receiveRate, bytesPerSecond);
}

void C_TNetworkState::AddLoss(float percent)
{
    AddSample(m_loss, percent);
    if (m_loss.m_mean < 0.0001f) m_loss.m_mean = 0.0f;
}

void C_TNetworkState::AddRtt(float ms)
{
    AddSample(m_rtt, ms);
}
