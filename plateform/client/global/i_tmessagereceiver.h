#pragma once

class S_TMessage;

// Anything that protocol messages are handed to.
class I_TMessageReceiver
{
public:
    virtual ~I_TMessageReceiver() = default;
    // The message is only valid during the call: a receiver that wants to keep it makes
    // its own copy (S_TMessage::Clone) and never deletes the one it was given.
    virtual void ReceiveMessage(S_TMessage* message) = 0;
};
