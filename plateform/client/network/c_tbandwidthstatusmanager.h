#pragma once
#include "i_tmessagereceiver.h"
#include <QtGlobal>

// Receiver of the servers' bandwidth status messages. It is subscribed to no message type and
// ignores what it is given: the client acts on no bandwidth status. Owned by the controller
// for the whole process.
class C_TBandwidthStatusManager : public I_TMessageReceiver
{
public:
    Q_DISABLE_COPY(C_TBandwidthStatusManager)
    C_TBandwidthStatusManager() = default;
    ~C_TBandwidthStatusManager() override;

    void ReceiveMessage(S_TMessage* message) override;
};
