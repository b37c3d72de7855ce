#pragma once
#include <QtGlobal>

// Link statistics of one server channel, fed by the channel's round-trip probe.
class I_TNetworkObserver
{
public:
    virtual ~I_TNetworkObserver() = default;
    // A sample of data this client sent: bytes, messages, and the milliseconds it covers.
    virtual void AddDataUp(quint32 size, quint16 count, quint32 duration) = 0;
    // A sample of data this client received.
    virtual void AddDataDown(quint32 size, quint16 count, quint32 duration) = 0;
    // A measured round-trip time in milliseconds.
    virtual void SetRtt(qint32 ms) = 0;
};
