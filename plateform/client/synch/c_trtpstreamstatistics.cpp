#include "c_trtpstreamstatistics.h"

#include <cstdlib>

void C_TRtpStreamStatistics::Start(quint16 sequence)
{
    m_started = true;
    m_baseSeq = sequence;
    // One behind, so that the first Update counts the first packet as in order.
    m_maxSeq = static_cast<quint16>(sequence - 1);
    m_cycles = 0;
    m_badSeq = 0x10001;
    m_received = 0;
    m_expectedPrior = 0;
    m_receivedPrior = 0;
    m_jitterQ4 = 0;
    m_hasTransit = false;
    // A start at 0 puts the one-behind value at 65535; that is no wrap.
    m_wrapAtStart = sequence == 0;
}

void C_TRtpStreamStatistics::Update(quint16 sequence, quint32 rtpTimestamp, quint32 arrival)
{
    if (!m_started) Start(sequence);
    const quint16 delta = static_cast<quint16>(sequence - m_maxSeq);
    bool inOrder = false;
    if (delta != 0 && delta < kMaxDropout) {
        // In order, with a permissible gap; a smaller number than the highest is a wrap.
        if (sequence < m_maxSeq && !m_wrapAtStart) m_cycles += 0x10000;
        m_wrapAtStart = false;
        m_maxSeq = sequence;
        inOrder = true;
    } else if (delta != 0 && delta <= 0x10000 - kMaxMisorder) {
        // A very large jump: the source restarted if the next packet follows this one.
        if (sequence == m_badSeq) {
            Start(sequence);
            m_maxSeq = sequence;
            m_wrapAtStart = false;
            inOrder = true;
        } else {
            m_badSeq = static_cast<quint32>(static_cast<quint16>(sequence + 1));
            return;
        }
    }
    // Otherwise a duplicate or a late packet: received, no new highest.
    ++m_received;

    if (!inOrder) return;
    const qint32 transit = static_cast<qint32>(arrival - rtpTimestamp);
    if (m_hasTransit) {
        const qint64 d = std::llabs(static_cast<qint64>(transit) - static_cast<qint64>(m_lastTransit));
        m_jitterQ4 += ((d << 4) - m_jitterQ4 + 8) >> 4;
    }
    m_lastTransit = transit;
    m_hasTransit = true;
}

C_TRtpStreamStatistics::S_TReport C_TRtpStreamStatistics::Read()
{
    S_TReport report;
    if (!m_started) return report;
    const quint32 extendedMax = m_cycles + m_maxSeq;
    const qint64 expected = static_cast<qint64>(extendedMax) - m_baseSeq + 1;
    qint64 lost = expected - static_cast<qint64>(m_received);
    if (lost < 0) lost = 0;
    if (lost > 0xFFFFFF) lost = 0xFFFFFF;

    const quint32 expected32 = static_cast<quint32>(qMax<qint64>(0, expected));
    const qint64 expectedInterval = static_cast<qint64>(expected32) - m_expectedPrior;
    const qint64 receivedInterval = static_cast<qint64>(m_received) - m_receivedPrior;
    m_expectedPrior = expected32;
    m_receivedPrior = m_received;
    const qint64 lostInterval = expectedInterval - receivedInterval;
    quint8 fraction = 0;
    if (expectedInterval > 0 && lostInterval > 0)
        fraction = static_cast<quint8>(qMin<qint64>(255, (lostInterval << 8) / expectedInterval));

    report.m_fractionLost = fraction;
    report.m_cumulativeLost = static_cast<quint32>(lost);
    report.m_extendedHighestSeq = extendedMax;
    report.m_jitter = static_cast<quint32>(m_jitterQ4 >> 4);
    report.m_received = m_received;
    report.m_expected = expected32;
    return report;
}
