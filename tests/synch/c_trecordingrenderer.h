/*
 * Records received media packets for a test: RtpData copies the payload, header and arrival value
 * into a list, and Packets and Count read that list. One mutex guards it, so packets may come on a
 * worker thread while the test looks on from its own.
 */
#pragma once
#include "i_trtpdatarenderer.h"
#include "s_trtpheader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

// A media renderer for the receive-path tests: keeps each packet it is handed, with the
// thread it came on.
class C_TRecordingRenderer final : public I_TRtpDataRenderer
{
public:
    struct S_TPacket
    {
        QByteArray m_payload;
        int m_length = 0;
        S_TRtpHeader m_header;
        quint32 m_arrival = 0;
        bool m_onGuiThread = false;
    };

    void RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32 arrival) override
    {
        S_TPacket packet;
        // A zero or negative length stores an empty payload without touching the pointer; m_length
        // keeps the value as given.
        packet.m_payload = length > 0 ? QByteArray(reinterpret_cast<const char*>(payload), length) : QByteArray();
        packet.m_length = length;
        packet.m_header = header;
        packet.m_arrival = arrival;
        packet.m_onGuiThread = QCoreApplication::instance()
                               && QThread::currentThread() == QCoreApplication::instance()->thread();
        QMutexLocker lock(&m_mutex);
        m_packets << packet;
    }
    QList<S_TPacket> Packets() const
    {
        QMutexLocker lock(&m_mutex);
        // The copy is made under the lock, so the caller can walk it while packets go on arriving.
        return m_packets;
    }
    int Count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_packets.size();
    }

private:
    mutable QMutex m_mutex;
    QList<S_TPacket> m_packets;
};
