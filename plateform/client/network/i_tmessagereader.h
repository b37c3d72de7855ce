#pragma once
#include <QByteArray>

// Where a channel's reader takes the bytes a connection received.
class I_TMessageReader
{
public:
    virtual ~I_TMessageReader() = default;
    // Appends the whole TCP receive buffer to out and empties it. False at once when the
    // buffer is empty or the connection thread is filling it; the bytes wait for a later call.
    virtual bool ReadTcpData(QByteArray& out) = 0;
    // Appends the oldest received UDP datagram to out, one datagram per call, so that each
    // is read on its own; false at once as above.
    virtual bool ReadUdpData(QByteArray& out) = 0;
    // Drops the bytes not yet written.
    virtual void ClearSendBuffer() = 0;
};
