#pragma once
#include "i_tmessagereceiver.h"
#include "i_tmessagesender.h"

#include <QString>
#include <QtGlobal>

class S_TServerConnect;
class S_TSessionConnect;
class S_TSessionCreate;
class S_TSessionDisconnect;

// A channel client: it turns one connection's received bytes into protocol messages,
// handles the session handshake of its channel and takes the channel's outgoing messages.
// ReceiveMessage takes a message into the client; TSendMessage sends one on the channel.
class I_TSequencerClient : public I_TMessageReceiver, public I_TMessageSender
{
public:
    ~I_TSequencerClient() override = default;

    virtual bool IsMedia() = 0;
    // The current frame number; ms = milliseconds since that frame arrived (0 while the
    // frame clock has not started).
    virtual quint32 GetFrame(qint64& ms) = 0;
    // Frame number x 60 + the milliseconds of GetFrame: the session time of the frame clock.
    virtual quint64 GetFrameTime(bool sendStep) = 0;
    // Reads and processes the received bytes.
    virtual bool UpdateFrame(bool sendStep) = 0;
    virtual void ClearCreator() = 0;
    // Forgets the connection: no more reading or sending.
    virtual void Detach() = 0;
    virtual void AskInitTable() = 0;
    virtual void StartFrameClock() = 0;
    virtual void ServerConnect(S_TServerConnect* message) = 0;
    virtual void SessionCreate(S_TSessionCreate* message) = 0;
    virtual void SessionConnect(S_TSessionConnect* message) = 0;
    virtual void SessionDisconnect(S_TSessionDisconnect* message) = 0;
    virtual void CheckQuit() = 0;
    // The name at the start of the client's log texts.
    virtual QString GetClassName() = 0;
};
