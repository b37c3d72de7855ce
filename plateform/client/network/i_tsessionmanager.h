#pragma once
#include "i_tmessagesender.h"

// What a session is for its senders: something that takes outgoing protocol messages.
class I_TSessionManager : public I_TMessageSender
{
public:
    ~I_TSessionManager() override = default;
};
