#pragma once
#include <QtGlobal>

#include <memory>

class S_TSoundBuffer;

// What the audio engine needs of the room, from its capture and render threads: the send and
// play conditions, the local slot and session, the local speaking mark and the send itself.
// Threads: every operation answers at once, without waiting on the network or a long lock.
class I_TAudioRoomLink
{
public:
    virtual ~I_TAudioRoomLink() = default;
    // The audio channel exists, its status is neither "disconnected" nor "reconnecting", and
    // the session has at least two users.
    virtual bool CanSend() const = 0;
    // CanSend, and the table runs.
    virtual bool CanPlay() const = 0;
    // The media client of the audio channel exists.
    virtual bool HasSender() const = 0;
    // -1 when the local user has no slot.
    virtual int LocalSlot() const = 0;
    virtual quint64 SessionId() const = 0;
    // The audio link's smoothed round trip (ms) and loss (percent).
    virtual qint64 RoundTripMs() const = 0;
    virtual double LossPercent() const = 0;
    // The local user spoke now.
    virtual void MarkLocalSpeaking() = 0;
    // Queues a message for the audio channel, in order.
    virtual void Send(std::unique_ptr<S_TSoundBuffer> message) = 0;
};
