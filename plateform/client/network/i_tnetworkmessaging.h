#pragma once
#include "i_tclient.h"
#include "i_tmessagereader.h"
#include "i_tmessagesender.h"
#include "i_tnetwork.h"

#include <QByteArray>

class S_TMessage;

// A link that carries protocol messages: what is queued, sent and received on it, and the
// identity of the local client on that server.
class I_TNetworkMessaging : public I_TNetwork, public I_TMessageSender, public I_TClient, public I_TMessageReader
{
public:
    ~I_TNetworkMessaging() override = default;
    // Serialises the message into the send buffer; the caller keeps the message.
    virtual bool AddMessage(S_TMessage* message) = 0;
    // Appends raw bytes to the send buffer.
    virtual bool AddData(const QByteArray& bytes) = 0;
    // Hands the send buffer to the connection thread; false when the status forbids sending.
    virtual bool SendAll() = 0;
};
