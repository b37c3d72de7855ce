#pragma once
#include <QtGlobal>

class C_TRtt;
class I_TSequencerClient;

// What a media channel's client needs of its connection beyond the byte exchange: the UDP
// socket's descriptor for sending datagrams from the caller's thread, the round-trip probe
// that counts them, and the registration of the client the connection updates on arrival.
//
// Threads: the descriptor is valid only between LockUdpDescriptor and UnlockUdpDescriptor;
// the connection takes the same lock before it closes the socket, so a send never reaches a
// closed or reused descriptor. The lock is taken after the client's own lock.
class I_TUdpTransport
{
public:
    virtual ~I_TUdpTransport() = default;
    // Takes the lock and answers the descriptor, -1 when there is no open UDP socket. Every
    // call is followed by UnlockUdpDescriptor.
    virtual int LockUdpDescriptor() = 0;
    virtual void UnlockUdpDescriptor() = 0;
    // The connection's round-trip probe; null when it has none.
    virtual C_TRtt* GetUdpRtt() const = 0;
    // The channel client the connection updates when data arrive; not owned.
    virtual void SetSequencer(I_TSequencerClient* sequencer) = 0;
    virtual I_TSequencerClient* GetSequencer() const = 0;
};
