#pragma once
#include "s_tresourcepacket.h"

// Serves one transfer to several users, each at its own pace.
class I_TMultiUserPacketSender
{
public:
    virtual ~I_TMultiUserPacketSender() = default;
    // The next packet for that user; false when there is none now.
    virtual bool GetNextPacketFor(s_TResourcePacket& packet, quint32 user) = 0;
    // The user has been given everything.
    virtual bool IsCompleteFor(quint32 user) = 0;
};
