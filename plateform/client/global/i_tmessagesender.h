#pragma once

class S_TMessage;

// Anything that sends protocol messages: connections, sequencer clients, the room-server
// manager.
class I_TMessageSender
{
public:
    virtual ~I_TMessageSender() = default;
    // Serialises the message during the call; true when it was accepted for sending. The
    // caller keeps ownership and may delete the message as soon as the call returns.
    virtual bool TSendMessage(S_TMessage* message) = 0;
};
