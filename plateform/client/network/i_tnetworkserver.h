#pragma once
#include "i_tnetworkmessaging.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class C_TAESCipher;

// A server connection as the room-server manager and the channel clients see it.
class I_TNetworkServer : public I_TNetworkMessaging
{
public:
    ~I_TNetworkServer() override = default;
    // Stored for the file channel's senders; the connection does not read it.
    virtual void SetFileBlockSize(qint32 size) = 0;
    // The session key as hexadecimal text; empty leaves frames scrambled only.
    virtual void SetCryptKey(const QByteArray& hexKey) = 0;
    // The connection's cipher context, for the readers of its frames.
    virtual C_TAESCipher* GetCryptKey() = 0;
    virtual void SetUserValue(qint32 value) = 0;
    virtual qint32 GetUserValue() const = 0;
    // "serverLogical", "serverAudio" ... for the logs.
    virtual QString GetKindName() = 0;
    // Connect, then log in again with the token and authorization given last.
    virtual bool ConnectAndLogToSession() = 0;
    virtual bool LogToSession(const QString& token, const QString& authorization) = 0;
    virtual bool DisconnectFromSession() = 0;
};

Q_DECLARE_INTERFACE(I_TNetworkServer, "I_TNetworkServer")
