#pragma once
#include "c_trtpstreamstatistics.h"

#include <QtGlobal>

#include <map>
#include <memory>

class C_TNetworkObserver;
class I_TMessageSender;
struct S_TRtpHeader;

// The reception statistics of one media channel: RFC 3550 receiver statistics per remote
// stream (by SSRC), reported to the server every 2000 ms as RTCP_STAT and fed to the
// channel's observer as the downstream loss and jitter.
//
// Not thread-safe: it runs inside its media client's UpdateFrame, under the client's lock.
class C_TRtpReceiveStatistics
{
public:
    // A stream reports when more than this many milliseconds passed since its last report.
    static constexpr qint64 kReportPeriodMs = 2000;

    // Neither is owned; either may be null.
    C_TRtpReceiveStatistics(I_TMessageSender* connection, C_TNetworkObserver* observer);
    ~C_TRtpReceiveStatistics();
    C_TRtpReceiveStatistics(const C_TRtpReceiveStatistics&) = delete;
    C_TRtpReceiveStatistics& operator=(const C_TRtpReceiveStatistics&) = delete;

    // Null stops the reports (the client was detached).
    void SetConnection(I_TMessageSender* connection) { m_connection = connection; }
    // One received packet of a stream; the stream appears with its first packet, its first
    // report due more than 2000 ms later.
    void AddPacket(const S_TRtpHeader& header, quint32 arrival, quint32 counter);
    // Reports each stream whose period has passed; the reading starts its next interval.
    void SendReports();
    void RemoveStream(quint32 ssrc);
    void Clear();

    quint32 GetHighestCounter() const { return m_highestCounter; }
    int GetStreamCount() const { return static_cast<int>(m_streams.size()); }
    // Null for an unknown stream.
    const C_TRtpStreamStatistics* GetStream(quint32 ssrc) const;

private:
    struct S_TStream
    {
        std::unique_ptr<C_TRtpStreamStatistics> m_statistics;
        bool m_started = false;
        qint64 m_reportTime = 0;  // monotonic ms
    };

    I_TMessageSender* m_connection;
    C_TNetworkObserver* m_observer;
    std::map<quint32, S_TStream> m_streams;
    quint32 m_highestCounter = 0;
};
