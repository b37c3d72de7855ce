#pragma once
#include <QtGlobal>

// RFC 3550 receiver statistics of one remote RTP stream: the highest sequence number with its
// wrap count from the start number, the received, expected and lost counts, the fraction lost
// over the interval since the previous reading and the interarrival jitter (kept in 1/16
// units, J += (|D| - J + 8) / 16, reported whole).
//
// Not thread-safe: its media client's lock guards it.
class C_TRtpStreamStatistics
{
public:
    // What one reading answers.
    struct S_TReport
    {
        quint8 m_fractionLost = 0;        // 0 to 255, since the previous reading
        quint32 m_cumulativeLost = 0;     // 0 to 0xFFFFFF
        quint32 m_extendedHighestSeq = 0; // wrap count << 16 | highest sequence number
        quint32 m_jitter = 0;             // timestamp units
        quint32 m_received = 0;
        quint32 m_expected = 0;
    };

    // A sequence jump of this many or more (forward) is taken for a restarted source once it
    // is confirmed by the next packet.
    static constexpr quint16 kMaxDropout = 3000;
    // A packet this many or fewer behind the highest is a late one, counted as received.
    static constexpr quint16 kMaxMisorder = 100;

    // Starts the stream at its first sequence number (counted by the Update that follows).
    void Start(quint16 sequence);
    bool IsStarted() const { return m_started; }
    // One received packet: its sequence number, RTP timestamp and arrival time in the same
    // units as the timestamp.
    void Update(quint16 sequence, quint32 rtpTimestamp, quint32 arrival);
    // The statistics now; starts a new fraction-lost interval.
    S_TReport Read();

    quint32 GetReceived() const { return m_received; }
    quint16 GetHighestSequence() const { return m_maxSeq; }
    quint32 GetCycles() const { return m_cycles; }

private:
    bool m_started = false;
    quint16 m_baseSeq = 0;
    quint16 m_maxSeq = 0;
    quint32 m_cycles = 0;          // wraps x 65536
    quint32 m_badSeq = 0x10001;    // a jump waiting for its confirmation; none above 0xFFFF
    quint32 m_received = 0;
    quint32 m_expectedPrior = 0;
    quint32 m_receivedPrior = 0;
    qint64 m_jitterQ4 = 0;         // jitter x 16
    qint32 m_lastTransit = 0;
    bool m_hasTransit = false;
    bool m_wrapAtStart = false;    // the one-behind start value of a stream started at 0
};
